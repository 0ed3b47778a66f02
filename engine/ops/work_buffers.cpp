#include "engine/ops/work_buffers.h"

#include "engine/base/tagged_alloc.h"

namespace ov {

WorkBuffers& work_buffers() {
  static WorkBuffers buffers;
  return buffers;
}

void alloc_work_buffers() {
  WorkBuffers& w = work_buffers();
  if (w.allocated()) return;
  w.pwszFileNameforWork = static_cast<char16_t*>(ov_alloc(kNameWorkBytes, "CommandMain:g_Com_pwszFileNameforWork"));
  w.pbHdBuffer = static_cast<uint8_t*>(ov_alloc(kHeaderBufferBytes, "CommandMain:g_Header_pbHdBuffer"));
  if (!w.pwszFileNameforWork || !w.pbHdBuffer) {
    free_work_buffers();
    return;
  }
  w.pwszFileNameforWork[0] = 0;
  std::span<uint8_t> table = w.crc_table_bytes();
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    table[2 * i] = static_cast<uint8_t>(crc);
    table[2 * i + 1] = static_cast<uint8_t>(crc >> 8);
  }
}

void free_work_buffers() {
  WorkBuffers& w = work_buffers();
  mfree(w.pwszFileNameforWork);
  mfree(w.pbHdBuffer);
  w = WorkBuffers{};
}

}  // namespace ov

// What the encoder needs from the member-level caller: storage, progress with
// cancel, and (for the attempt loop) rewinding and the header image. The
// Win32 packer implements it over the source file and the archive being
// written; tests use the memory forms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ov {

class EncodeHost {
 public:
  virtual ~EncodeHost() = default;

  // A block of size bytes tagged with its owner's name, or null when refused.
  // The encoder falls back to smaller storage where it can, so a refusal is
  // an ordinary result here, not the end of the command.
  virtual void* allocate(size_t size, const char* tag) {
    (void)tag;
    return std::malloc(size ? size : 1);
  }
  virtual void release(void* p) { std::free(p); }

  // Called every progress step of input bytes; false cancels the member.
  virtual bool progress(uint64_t done, uint64_t total) {
    (void)done;
    (void)total;
    return true;
  }

  // Before the data of each attempt (and of the stored copy): the member's
  // header image for method 0, 1, 5, 6 or 7 goes out at the current output
  // position. Returns 0 or an engine error number.
  virtual uint32_t begin_data(int method) {
    (void)method;
    return 0;
  }

  // Another attempt follows: the source back to offset 0, the output back
  // to where the member's header starts. false fails the member (0x8038).
  virtual bool rewind() { return false; }

  // The sliding dictionary had to be made smaller than the method's
  // (size in KiB), because the full one could not be allocated.
  virtual void dictionary_reduced(unsigned kib) { (void)kib; }
};

// An owned block from an EncodeHost, released on scope exit.
class HostBlock {
 public:
  HostBlock() = default;
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  ~HostBlock() { reset(); }
  bool allocate(EncodeHost& host, size_t size, const char* tag) {
    reset();
    host_ = &host;
    p_ = host.allocate(size, tag);
    return p_ != nullptr;
  }
  void reset() {
    if (p_) host_->release(p_);
    p_ = nullptr;
  }
  template <class T>
  T* as() const {
    return static_cast<T*>(p_);
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  EncodeHost* host_ = nullptr;
  void* p_ = nullptr;
};

}  // namespace ov

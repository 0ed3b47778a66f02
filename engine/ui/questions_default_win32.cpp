// The question implementation in force until the dialogs are installed.
#include "engine/ui/questions.h"

namespace ov {
namespace {

struct QuestionsState {
  UnattendedQuestions unattended;
  Questions* current = nullptr;
};

QuestionsState& state() {
  static QuestionsState s;
  return s;
}

}  // namespace

Questions& questions() {
  QuestionsState& s = state();
  return s.current ? *s.current : s.unattended;
}

Questions* install_questions(Questions* q) {
  QuestionsState& s = state();
  Questions* previous = s.current ? s.current : &s.unattended;
  s.current = q == &s.unattended ? nullptr : q;
  return previous;
}

}  // namespace ov

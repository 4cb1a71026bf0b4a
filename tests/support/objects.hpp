// A statement fixture that makes objects through OBJ_NEW and destroys them
// when the test ends.
#pragma once

#include <string>
#include <vector>

#include "support/statements.hpp"

namespace jixtest {

class ObjectTest : public StatementTest {
 protected:
  std::vector<JIX_VPTR> held_;

  void TearDown() override {
    for (JIX_VPTR v : held_) {
      JIX_ObjDestroy(1, &v, nullptr);
      JIX_Deltmp(v);
    }
    held_.clear();
  }
  // A new object of OBJ_NEW(args...) with the keyword block argk; the
  // arguments are temporaries that the call frees.
  JIX_HVID make(std::vector<JIX_VPTR> args, const std::string &argk = "") {
    JIX_VPTR v = JIX_ObjNew(static_cast<int>(args.size()), args.data(),
                            argk.empty() ? nullptr : const_cast<char *>(argk.data()));
    for (JIX_VPTR a : args) JIX_Deltmp(a);
    held_.push_back(v);
    return v->value.hvid;
  }
};

}  // namespace jixtest

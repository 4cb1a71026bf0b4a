// The test automation objects as an extension module, for the COM object
// bridge's language tests: COMTEST_REGISTER registers their classes through
// the COM host library; the functions tell what the objects saw.
#include <dlfcn.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "activex.hpp"
#include "automation.hpp"
#include "jix_export.h"
#include "test_objects.hpp"

namespace {

namespace t = jix::testobjects;
using jix::automation::Variant;

// A control host of this module's own (the platform hosts no control
// window), bound to a control-like test object, per widget identifier. Its
// events go to the COM object bridge module's two callbacks, found in the
// loaded module, as the host library's own hosts' events do.
using Describe = void *(*)(char **, int32_t *, int32_t);
using Deliver = int (*)(void *, int32_t, DISPID, const char *, VARIANT *, int32_t);
Deliver g_deliver = nullptr;
int g_delivered = 0;

bool BindModuleCallbacks() {
  if (g_deliver) return true;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&JIX_Gettmp), &info) || !info.dli_fname) return false;
  std::string dir = info.dli_fname;
  dir = dir.substr(0, dir.find_last_of('/') + 1);
  void *module = dlopen((dir + "jix_objbridge_mscom.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!module) return false;
  auto describe = reinterpret_cast<Describe>(dlsym(module, "JIX_ComEventDescribe"));
  g_deliver = reinterpret_cast<Deliver>(dlsym(module, "JIX_ComEventDeliver"));
  if (!describe || !g_deliver) return false;
  jix::mscomax::Callbacks() = jix::mscomax::EventCallbacks{
      describe, [](void *description, int32_t widget, DISPID id, const char *name, VARIANT *args, int32_t count) {
        g_delivered += g_deliver(description, widget, id, name, args, count);
      }};
  return true;
}

std::map<JIX_LONG, std::unique_ptr<jix::mscomax::CJIXActiveX>> g_hosts;

jix::mscomax::CJIXActiveX *HostOf(JIX_LONG widget) {
  auto &host = g_hosts[widget];
  if (!host) {
    jix::automation::ComPtr<IDispatch> control(t::NewControl());
    host = std::make_unique<jix::mscomax::CJIXActiveX>(t::kControlClsid, int32_t(widget));
    host->BindControl(control.get());
  }
  return host.get();
}

// COMTEST_FIRE(widget, kind, thread): fires one event of the kind at the
// widget's host, from a worker thread when thread is nonzero, and answers
// how many firings were delivered. Kinds: 1 Changed(5, 'five'); 2 Changed
// with a DOUBLE 7.75 for the LONG Value; 3 the undescribed event (LONG 1,
// VARIANT_TRUE, a SAFEARRAY of three doubles, a LONG64).
JIX_VPTR comtest_fire(int, JIX_VPTR argv[], char *) {
  const JIX_LONG widget = JIX_LongScalar(argv[0]);
  const JIX_LONG kind = JIX_LongScalar(argv[1]);
  const bool thread = JIX_LongScalar(argv[2]) != 0;
  if (!BindModuleCallbacks()) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "no COM object bridge module loaded");
  jix::mscomax::CJIXActiveX *host = HostOf(widget);
  std::vector<Variant> args;
  DISPID id = t::kChanged;
  if (kind == 1) {
    args = {Variant::I4(5), Variant::String(u"five")};
  } else if (kind == 2) {
    args = {Variant::R8(7.75), Variant::String(u"seven")};
  } else {
    id = t::kUndescribed;
    SAFEARRAYBOUND bound{3, 0};
    Variant values;
    values->vt = VT_ARRAY | VT_R8;
    values->parray = SafeArrayCreateEx(VT_R8, 1, &bound, nullptr);
    double *data = nullptr;
    SafeArrayAccessData(values->parray, reinterpret_cast<void **>(&data));
    data[0] = 1.5, data[1] = 2.5, data[2] = 3.5;
    SafeArrayUnaccessData(values->parray);
    Variant big;
    big->vt = VT_I8;
    big->llVal = 1234567890123LL;
    args = {Variant::I4(1), Variant::Bool(true), values, big};
  }
  const int before = g_delivered;
  if (thread)
    std::thread([&] { t::Fire(host->Sink(), id, args); }).join();
  else
    t::Fire(host->Sink(), id, args);
  return JIX_GettmpLong(g_delivered - before);
}

void comtest_register(int, JIX_VPTR[], char *) { t::RegisterAll(); }
// Calculators alive now.
JIX_VPTR comtest_live(int, JIX_VPTR[], char *) { return JIX_GettmpLong(t::Seen().live); }
// Invoke calls that reached calculators so far.
JIX_VPTR comtest_invokes(int, JIX_VPTR[], char *) { return JIX_GettmpLong(t::Seen().invokes); }
// Texts freed so far in the process.
JIX_VPTR comtest_bstrfrees(int, JIX_VPTR[], char *) {
  return JIX_GettmpLong(static_cast<JIX_LONG>(jix::automation::BstrFreeCount()));
}

template <class R> JIX_SYSRTN_GENERIC code(R r) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(r); }

JIX_SYSFUN_DEF2 g_functions[] = {
    {code(comtest_live), const_cast<char *>("COMTEST_LIVE"), 0, 0, 0, nullptr},
    {code(comtest_invokes), const_cast<char *>("COMTEST_INVOKES"), 0, 0, 0, nullptr},
    {code(comtest_bstrfrees), const_cast<char *>("COMTEST_BSTRFREES"), 0, 0, 0, nullptr},
    {code(comtest_fire), const_cast<char *>("COMTEST_FIRE"), 3, 3, 0, nullptr},
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(comtest_register), const_cast<char *>("COMTEST_REGISTER"), 0, 0, 0, nullptr},
};

}  // namespace

extern "C" JIX_EXPORT int JIX_Load(void) {
  return JIX_SysRtnAdd(g_functions, 1, 4) && JIX_SysRtnAdd(g_procedures, 0, 1);
}

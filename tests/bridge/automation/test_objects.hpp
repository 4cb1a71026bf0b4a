// Automation objects provided by C++ code for the COM bridges' tests. They
// register themselves in the class registry (through the host library's
// JIX_COMRegisterClass) and record what reached them.
#pragma once

#include "automation.hpp"

namespace jix::testobjects {

// JixTest.Calculator: methods, properties with index arguments, optional
// parameters with defaults, out and in/out parameters, SAFEARRAY
// parameters, object-valued properties and a method raising an exception.
inline constexpr CLSID kCalculatorClsid = {
    0x5A1C0001, 0x7E57, 0x4A11, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
// JixTest.LocalOnly: served as a local server only.
inline constexpr CLSID kLocalOnlyClsid = {
    0x5A1C0002, 0x7E57, 0x4A11, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
// The calculator's type (the CLSID its type information carries).
inline constexpr GUID kCalculatorType = {
    0x5A1C0101, 0x7E57, 0x4A11, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}};

enum CalculatorMember : DISPID {
  kAdd = 1,        // Add(a R8, [optional, default 10] b R8) -> R8
  kMemory = 2,     // property Memory R8
  kCell = 3,       // property Cell(row I4, col I4) R8, get and put
  kSplit = 4,      // Split(value R8, [out] whole I4*, [in, out] scale R8*) -> R8
  kSum = 5,        // Sum(values SAFEARRAY(R8)) -> R8
  kDoubleAll = 6,  // DoubleAll([in, out] values SAFEARRAY(I4)*)
  kPeer = 7,       // property Peer (a dispatch type): get, put and put by reference
  kPeerNoRef = 8,  // property PeerNoRef: get and put only
  kFail = 9,       // Fail(code I4): raises an exception with that scode
  kHidden = 10,    // a name the object knows but does not describe
  kName = 11,      // property Name BSTR
  kTyped = 13,     // Typed(kind I4) -> VARIANT: a value of the kind's VARTYPE (see test_objects.cpp)
  kStrict = 12,    // Strict(a VARIANT, b VARIANT) -> R8 and property Strict(a VARIANT) R8: LONGs only
};

// JixTest.Control: a control-like class whose default source interface
// describes the event Changed(Value I4, Label BSTR), DISPID 1; DISPID 2 fires
// undescribed. Its one property is Caption (BSTR).
inline constexpr CLSID kControlClsid = {
    0x5A1C0003, 0x7E57, 0x4A11, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
inline constexpr IID kControlEvents = {0x5A1C0104, 0x7E57, 0x4A11, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04}};
inline constexpr DISPID kChanged = 1;
inline constexpr DISPID kUndescribed = 2;
IDispatch *NewControl();

// Fires an event into a sink as a control does: the arguments in call
// order, laid out last first.
HRESULT Fire(IDispatch *sink, DISPID id, std::vector<automation::Variant> args);

// What the calculators of this process saw.
struct Record {
  int invokes = 0;
  WORD last_flags = 0;
  DISPID last_id = 0;
  UINT last_named = 0;
  DISPID last_named_id = 0;
  int live = 0;  // calculators alive
};
Record &Seen();

// Registers the test classes through the host library's registration export.
void RegisterAll();

// A new calculator (one reference, the caller's).
IDispatch *NewCalculator();

}  // namespace jix::testobjects

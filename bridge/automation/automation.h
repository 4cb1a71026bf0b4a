/* The portable automation layer: the OLE Automation data types with their
   Windows x64 layouts, and the run-time functions the COM bridges call.
   Texts are UTF-16 (char16_t); wchar_t is 32 bits here and never stands
   for OLECHAR. The interfaces are abstract C++ classes (automation.hpp);
   C code sees them as opaque structures. */
#ifndef JIX_AUTOMATION_H
#define JIX_AUTOMATION_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The records' member unions have no name in C++ and C11, where members
   are reached directly (v.vt); a C99 client, whose standard has no unnamed
   members, reaches them through the name given (v.n1.n2.vt). The layout is
   the same either way. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define JIX_AUTOMATION_UNNAMED(name)
#else
#define JIX_AUTOMATION_UNNAMED(name) name
#endif

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef int8_t CHAR;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef double DATE;
typedef uint32_t LCID;
typedef int32_t DISPID;
typedef int32_t MEMBERID;
typedef uint32_t HREFTYPE;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef char16_t OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR *BSTR;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

typedef struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;

typedef union CY {
  struct {
    uint32_t Lo;
    int32_t Hi;
  } s;
  int64_t int64;
} CY;

typedef struct DECIMAL {
  USHORT wReserved;
  BYTE scale;
  BYTE sign;
  ULONG Hi32;
  ULONGLONG Lo64;
} DECIMAL;

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
struct ITypeInfo;
struct ITypeLib;
struct IErrorInfo;
struct ICreateErrorInfo;
struct IRecordInfo;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct ITypeInfo ITypeInfo;
typedef struct ITypeLib ITypeLib;
typedef struct IErrorInfo IErrorInfo;
typedef struct ICreateErrorInfo ICreateErrorInfo;
typedef struct IRecordInfo IRecordInfo;
#endif

typedef struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
} SAFEARRAYBOUND;

/* The bounds are stored in reverse order: rgsabound[0] is the last
   dimension, the one whose index varies slowest. */
typedef struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void *pvData;
  SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

#define FADF_AUTO 0x1
#define FADF_STATIC 0x2
#define FADF_EMBEDDED 0x4
#define FADF_FIXEDSIZE 0x10
#define FADF_RECORD 0x20
#define FADF_HAVEIID 0x40
#define FADF_HAVEVARTYPE 0x80
#define FADF_BSTR 0x100
#define FADF_UNKNOWN 0x200
#define FADF_DISPATCH 0x400
#define FADF_VARIANT 0x800

typedef struct JixVariant VARIANT;
typedef VARIANT VARIANTARG;

/* The record of a VT_RECORD variant: its data and its type information. A
   named type: C++ allows no type to be declared inside the member union
   that has no name. */
struct JixVariantRecord {
  void *pvRecord;
  IRecordInfo *pRecInfo;
};

/* In C the type and the value lie in a structure that shares the record
   with the DECIMAL of a VT_DECIMAL variant. C++ has no unnamed structures:
   there the structure's fields are the record's own, at the same places and
   reached the same way (v.vt, v.dblVal), and the DECIMAL over the record's
   first 16 bytes is read and written through decVal() and setDecVal(). */
struct JixVariant {
#ifndef __cplusplus
  union {
    struct {
#endif
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown *punkVal;
        IDispatch *pdispVal;
        SAFEARRAY *parray;
        BYTE *pbVal;
        SHORT *piVal;
        LONG *plVal;
        LONGLONG *pllVal;
        FLOAT *pfltVal;
        DOUBLE *pdblVal;
        VARIANT_BOOL *pboolVal;
        SCODE *pscode;
        CY *pcyVal;
        DATE *pdate;
        BSTR *pbstrVal;
        IUnknown **ppunkVal;
        IDispatch **ppdispVal;
        SAFEARRAY **pparray;
        VARIANT *pvarVal;
        void *byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL *pdecVal;
        CHAR *pcVal;
        USHORT *puiVal;
        ULONG *pulVal;
        ULONGLONG *pullVal;
        INT *pintVal;
        UINT *puintVal;
        struct JixVariantRecord brecVal;
      } JIX_AUTOMATION_UNNAMED(n3);
#ifndef __cplusplus
    } JIX_AUTOMATION_UNNAMED(n2);
    DECIMAL decVal;
  } JIX_AUTOMATION_UNNAMED(n1);
#else
  DECIMAL decVal() const {
    DECIMAL d;
    memcpy(&d, this, sizeof d);
    return d;
  }
  void setDecVal(const DECIMAL &d) { memcpy(this, &d, sizeof d); }
#endif
};

typedef struct DISPPARAMS {
  VARIANTARG *rgvarg;
  DISPID *rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct JixExcepInfo EXCEPINFO;
struct JixExcepInfo {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void *pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO *);
  SCODE scode;
};

enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_RESERVED = 0x8000,
  VT_TYPEMASK = 0xfff
};

/* Results. */
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_UNKNOWNLCID ((HRESULT)0x8002000C)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
#define DISP_E_BADCALLEE ((HRESULT)0x80020010)
#define DISP_E_NOTACOLLECTION ((HRESULT)0x80020011)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802B)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* Invocation. */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define DISPID_CLICK ((DISPID)-600)
#define DISPID_DBLCLICK ((DISPID)-601)
#define DISPID_KEYDOWN ((DISPID)-602)
#define DISPID_KEYPRESS ((DISPID)-603)
#define DISPID_KEYUP ((DISPID)-604)
#define DISPID_MOUSEDOWN ((DISPID)-605)
#define DISPID_MOUSEMOVE ((DISPID)-606)
#define DISPID_MOUSEUP ((DISPID)-607)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x800)
#define LOCALE_USER_DEFAULT ((LCID)0x400)

/* Initialisation and class contexts. */
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_ALL 0x17

/* Type information. */
typedef enum INVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;
typedef enum TYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD,
  TKIND_MODULE,
  TKIND_INTERFACE,
  TKIND_DISPATCH,
  TKIND_COCLASS,
  TKIND_ALIAS,
  TKIND_UNION
} TYPEKIND;
typedef enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH } FUNCKIND;
typedef enum CALLCONV { CC_STDCALL = 4 } CALLCONV;

#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FLCID 0x4
#define PARAMFLAG_FRETVAL 0x8
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
#define PARAMFLAG_FHASCUSTDATA 0x40
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2

typedef struct JixTypeDesc TYPEDESC;
struct JixTypeDesc {
  union {
    TYPEDESC *lptdesc; /* VT_PTR, VT_SAFEARRAY */
    HREFTYPE hreftype; /* VT_USERDEFINED */
  } JIX_AUTOMATION_UNNAMED(u);
  VARTYPE vt;
};

typedef struct PARAMDESCEX {
  ULONG cBytes;
  VARIANTARG varDefaultValue;
} PARAMDESCEX;

typedef struct PARAMDESC {
  PARAMDESCEX *pparamdescex;
  USHORT wParamFlags;
} PARAMDESC;

typedef struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
} ELEMDESC;

typedef struct FUNCDESC {
  MEMBERID memid;
  SCODE *lprgscode;
  ELEMDESC *lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;
  SHORT cScodes;
  ELEMDESC elemdescFunc;
  WORD wFuncFlags;
} FUNCDESC;

typedef struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;
  uint8_t idldescType[16];
} TYPEATTR;

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_IPropertyNotifySink;

/* Texts. A BSTR is preceded by its length in bytes (4 bytes) and followed
   by a zero character. */
BSTR SysAllocString(const OLECHAR *text);
BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
void *CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void *block);

/* Variants. */
void VariantInit(VARIANTARG *value);
HRESULT VariantClear(VARIANTARG *value);
HRESULT VariantCopy(VARIANTARG *destination, const VARIANTARG *source);

/* Safe arrays. The bounds given to SafeArrayCreateEx are in declaration
   order (first dimension first); they are stored reversed. */
SAFEARRAY *SafeArrayCreateEx(VARTYPE vt, UINT dims, SAFEARRAYBOUND *bounds, void *extra);
HRESULT SafeArrayDestroy(SAFEARRAY *array);
HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data);
HRESULT SafeArrayUnaccessData(SAFEARRAY *array);
HRESULT SafeArrayGetVartype(SAFEARRAY *array, VARTYPE *vt);
HRESULT SafeArrayCopy(SAFEARRAY *source, SAFEARRAY **copy);

/* Class identifiers. */
HRESULT StringFromCLSID(const CLSID *clsid, LPOLESTR *text);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *clsid);
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID *clsid);
int IsEqualGUID(const GUID *a, const GUID *b);

/* Initialisation (a per-process counter) and object creation. */
HRESULT CoInitializeEx(void *reserved, DWORD model);
void CoUninitialize(void);
void CoFreeUnusedLibraries(void);
HRESULT CoCreateInstance(const CLSID *clsid, IUnknown *outer, DWORD context, const IID *iid, void **object);

/* The thread's error object. */
HRESULT CreateErrorInfo(ICreateErrorInfo **info);
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo *info);
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo **info);

/* The layer's description of a result: "Unknown error 0x%08x" for a code
   without one. Written into text (0-terminated, at most size bytes). */
void JIX_AutoDescribeHResult(HRESULT code, char *text, size_t size);

#ifdef __cplusplus
}
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, wReserved3) == 6 && offsetof(VARIANT, llVal) == 8 &&
                  offsetof(VARIANT, brecVal.pRecInfo) == 16,
              "a VARIANT's layout in C++ is the one in C");
#endif

#endif

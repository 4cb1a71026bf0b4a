// The transfer methods of JIXnetURL: GET, PUT, GETFTPDIRLIST, FTPCOMMAND and
// DELETE, with the preparation they share, the splitting of a response into
// lines and the conversion of PUT data into an upload buffer.
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "url_module.hpp"

namespace jixurl {

namespace {

// ---- Keywords -------------------------------------------------------------------

enum Method { kGet = 1, kPut = 2, kDir = 4, kCmd = 8, kDelete = 16 };

// Holds the keyword values of all five transfer methods. A field pair such as url_given and url is
// read together: the bodies test both before using the variable, so a keyword that was passed
// without a variable counts as absent.
struct TransferKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int buffer_given, filename_given, explicit_given, post_given, short_given, string_array_given, url_given;
  JIX_VPTR buffer, filename, explicit_ssl, post, short_list, string_array, url;
};

// One table serves all the methods. The third column is a mask of Method bits, and transfer passes
// the bit of the running method: DELETE passes 16, which only the URL entry contains, while
// FTP_EXPLICIT_SSL covers 1 + 2 + 4 + 8. A new keyword needs its mask here and a field pair in
// TransferKw.
const JIX_KW_ITEM kTransferKw[] = {
    {"BUFFER", 0, kGet | kPut, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TransferKw, buffer_given),
     JIX_KW_OFFSET(TransferKw, buffer)},
    {"FILENAME", 0, kGet | kPut, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TransferKw, filename_given),
     JIX_KW_OFFSET(TransferKw, filename)},
    {"FTP_EXPLICIT_SSL", 0, kGet | kPut | kDir | kCmd, JIX_KW_VIN | JIX_KW_ZERO,
     JIX_KW_OFFSET(TransferKw, explicit_given), JIX_KW_OFFSET(TransferKw, explicit_ssl)},
    {"POST", 0, kPut, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TransferKw, post_given),
     JIX_KW_OFFSET(TransferKw, post)},
    {"SHORT", 0, kDir, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TransferKw, short_given),
     JIX_KW_OFFSET(TransferKw, short_list)},
    {"STRING_ARRAY", 0, kGet | kPut, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TransferKw, string_array_given),
     JIX_KW_OFFSET(TransferKw, string_array)},
    {"URL", 0, kGet | kPut | kDir | kCmd | kDelete, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(TransferKw, url_given),
     JIX_KW_OFFSET(TransferKw, url)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// A flag keyword: a scalar, nonzero means set.
bool flag(int given, JIX_VPTR v) {
  // An undefined variable counts as not set. This test comes before the scalar check, so such a
  // variable raises no message.
  if (!given || !v || v->type == JIX_TYP_UNDEF) return false;
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  // conv holds a separate converted variable if the conversion made one and releases it on return;
  // otherwise it is empty and v itself is read. The test is made on the INT value, so whatever
  // converts to 0 counts as unset.
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_INT), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  return s->value.i != 0;
}

using jix::string_text;

// A text keyword that must be a string: its first element when first is
// set, else a scalar (a one-element array passes, more is refused).
std::string string_keyword(JIX_VPTR v, bool first) {
  // Nothing is converted here, so a number is refused with a message. The check also makes the
  // reads of value.str and the cast to JIX_STRING below valid.
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_ARRAY) {
    // With first set, further elements are ignored: GET accepts a URL array this way and uses
    // element 0. The other callers pass false and get a message for two or more elements.
    if (!first && v->value.arr->n_elts > 1) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
    return string_text(*reinterpret_cast<JIX_STRING *>(v->value.arr->data));
  }
  return string_text(v->value.str);
}

// DELETE's URL: any scalar, converted to a string.
std::string converted_keyword(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_STRING), v);
  // The text is copied into a std::string before conv releases the converted variable at the end
  // of the function.
  return string_text((conv.get() ? conv.get() : v)->value.str);
}

// Shortens silently, without a message. The default of 1023 characters plus the terminator makes
// 1024 bytes, the size of the array in built_url.
std::string cut(std::string s, size_t max = 1023) {
  if (s.size() > max) s.resize(max);
  return s;
}

// ---- Shared steps -----------------------------------------------------------------

enum class Kind { Http, Ftp, Neither };
// Judges the scheme the client holds at the moment, so it has to run after the URL was parsed or
// the properties were copied. A null scheme is sorted out first because strcasecmp needs a valid
// string. Case does not matter: "FTPS" gives Kind::Ftp.
Kind scheme_kind(const CCurl &c) {
  const char *s = c.CurlGetScheme();
  if (!s) return Kind::Neither;
  if (!strcasecmp(s, "http") || !strcasecmp(s, "https")) return Kind::Http;
  if (!strcasecmp(s, "ftp") || !strcasecmp(s, "ftps")) return Kind::Ftp;
  return Kind::Neither;
}

// The client belongs to the object and is used again by later methods, so the upload source and
// the response of an earlier transfer are dropped first. Each method body calls this before its
// own settings; called later, it would undo the upload source and the write-to-buffer choice.
void prepare(CCurl &c, bool write_to_buffer) {
  c.CurlSetUploadFilename(nullptr);
  c.CurlSetUploadBuffer(0, nullptr, 0);
  c.CurlSetWriteToBuffer(write_to_buffer ? 1 : 0);
  c.CurlResetResponse();
  c.CurlSetKeepFilename(1);
  c.CurlSetFtpAscii(0);
}

void report(CCurl &c, const std::string &text) { c.CurlReportStatus(text.c_str(), nullptr); }

// Copies the object's URL properties into the client; the credentials too
// when with_credentials is set.
void copy_properties(const UrlSelf &s, CCurl &c, bool with_path, bool with_credentials) {
  const UrlLayout &l = g_layout;
  c.CurlSetScheme(s.text(l.scheme).c_str());
  c.CurlSetHost(s.text(l.hostname).c_str());
  c.CurlSetPort(s.text(l.port).c_str());
  // The string returned by s.text lives until the end of the full statement, so the pointer taken
  // from it is valid for the duration of the setter call. Without with_path, path and query are
  // set to null, which FTPCOMMAND uses to get a URL of the server alone.
  c.CurlSetPath(with_path ? s.text(l.path).c_str() : nullptr);
  c.CurlSetQuery(with_path ? s.text(l.query).c_str() : nullptr);
  if (with_credentials) {
    c.CurlSetUsername(s.text(l.username).c_str());
    c.CurlSetPassword(s.text(l.password).c_str());
  }
}

std::string built_url(const CCurl &c) {
  // The array starts as zeros, so the result is an empty string if the client writes nothing into
  // it.
  char url[1024] = {};
  c.CurlBuildUrl(url, sizeof url);
  return url;
}

// The request URL: the keyword's text taken apart into the client, or the
// URL built from the object's properties.
std::string request_url(const UrlSelf &s, CCurl &c, const std::string *given, bool is_get) {
  // A null pointer means the keyword is absent and the properties are used; an empty text means it
  // was given without content, which is an error. The two cases must stay apart, which is why
  // callers pass a pointer.
  if (given) {
    if (given->empty()) Fail("Error: Passed in URL is empty.");
    c.CurlParseUrl(given->c_str());
    // The user name and password are reset after the parse, since the parse may have set them. For
    // a GET with the URL keyword, the text itself is the source of any credentials.
    if (is_get) {
      c.CurlSetUsername(nullptr);
      c.CurlSetPassword(nullptr);
    }
    // The text goes to the transfer unchanged. The parsed parts in the client serve the callers'
    // scheme check.
    return *given;
  }
  // is_get doubles as with_credentials here, so only GET copies the object's user name and
  // password into the client through this function.
  copy_properties(s, c, true, is_get);
  return built_url(c);
}

std::string expanded(const std::string &name) {
  // Both temporaries are released when the function returns, also when the expansion unwinds. The
  // result is copied out as a std::string before that, and the name is returned as it came if
  // there is no result.
  jixmod::Temp arg(JIX_StrToSTRING(name.c_str()));
  JIX_VPTR argv[1] = {arg.get()};
  jixmod::Temp out(JIX_FileUserExpandPath(1, argv, nullptr));
  return out.get() ? string_text(out.get()->value.str) : name;
}

// A string result of one text.
JIX_VPTR string_result(const char *text) { return JIX_StrToSTRING(text ? text : ""); }

}  // namespace

// Response bytes as a STRING array, one element a line: the line feed
// separates when there is one (a carriage return before it is dropped),
// else the carriage return; a missing last separator still ends a line.
JIX_VPTR JIXnetURLSplitLines(const unsigned char *bytes, int64_t count) {
  // No data gives a scalar empty string, not an array of one element.
  if (!bytes || count < 1) return JIX_StrToSTRING("");
  const char *p = reinterpret_cast<const char *>(bytes);
  const size_t n = static_cast<size_t>(count);
  // One separator is chosen for the whole response. Without a line feed or a carriage return sep
  // stays '\0', no byte is compared with it, and the whole response becomes a single element.
  char sep = std::memchr(p, '\n', n) ? '\n' : std::memchr(p, '\r', n) ? '\r' : '\0';
  std::vector<std::string> lines;
  size_t start = 0;
  // i runs up to n inclusive so that a last line without a separator is stored too. The test i ==
  // n comes first, so p[n] is not read.
  for (size_t i = 0; i <= n; i++) {
    if (i == n || (sep && p[i] == sep)) {
      // A separator at the very end opens no further empty line. For "a\r\nb\n", n is 5: "a" is
      // stored at i = 2 and "b" at i = 4, then start is 5 and the loop stops with two elements.
      // Empty lines in between are kept: "a\n\n" gives "a" and "".
      if (i == n && sep && start == n && n > 0 && p[n - 1] == sep) break;
      size_t end = i;
      if (sep == '\n') {
        // The search covers just the current line and takes the first carriage return in it; the
        // element ends there.
        const void *cr = std::memchr(p + start, '\r', end - start);
        if (cr) end = static_cast<size_t>(static_cast<const char *>(cr) - p);
      }
      lines.emplace_back(p + start, end - start);
      start = i + 1;
    }
  }
  JIX_VPTR out = nullptr;
  // lines has at least one element here because count is at least 1, so the vector length is never
  // zero. The zero fill gives JIX_StrStore blank descriptors to write into.
  auto *e = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(lines.size()), JIX_ARR_FILL_ZERO, &out));
  for (size_t i = 0; i < lines.size(); i++) JIX_StrStore(&e[i], lines[i].c_str());
  return out;
}

// PUT data as the bytes of an upload buffer. Every kind is copied, numeric
// arrays too: the user's callback runs inside the transfer and may free or
// reassign the variable. False when the value is refused.
bool JIXnetURLPutData(JIX_VPTR v, std::vector<unsigned char> &out) {
  // Whatever the caller's vector held is discarded, so a refused value leaves no old bytes behind.
  out.clear();
  auto append = [&](const void *data, size_t n) {
    const auto *b = static_cast<const unsigned char *>(data);
    out.insert(out.end(), b, b + n);
  };
  // A scalar contributes the bytes of its value as they lie in memory: 2 for INT, 4 for LONG or
  // FLOAT, 8 for DOUBLE. The types sharing a case have the same width, so the address of one value
  // member serves them all.
  if (!(v->flags & JIX_VAR_NOSCALAR_MASK)) {
    switch (v->type) {
      case JIX_TYP_BYTE: append(&v->value.c, 1); break;
      case JIX_TYP_INT:
      case JIX_TYP_UINT: append(&v->value.i, 2); break;
      case JIX_TYP_LONG:
      case JIX_TYP_FLOAT:
      case JIX_TYP_ULONG: append(&v->value.l, 4); break;
      case JIX_TYP_DOUBLE:
      case JIX_TYP_LONG64:
      case JIX_TYP_ULONG64: append(&v->value.l64, 8); break;
      case JIX_TYP_STRING:
        // The text is followed by a line feed, as in the array case below: "abc" becomes 4 bytes.
        // The length test avoids handing append the pointer of an empty string.
        if (v->value.str.slen) append(v->value.str.s, static_cast<size_t>(v->value.str.slen));
        out.push_back('\n');
        break;
      default: return false;
    }
    return true;
  }
  // What is neither scalar nor array is refused before value.arr is read.
  if (!(v->flags & JIX_VAR_ARRAY)) return false;
  JIX_ARRAY *a = v->value.arr;
  switch (v->type) {
    case JIX_TYP_STRING: {
      auto *e = reinterpret_cast<JIX_STRING *>(a->data);
      // Element 0 alone decides whether a string array counts as empty. Later empty elements pass
      // as bare line feeds: {"a", "", "b"} becomes "a\n\nb\n", 5 bytes.
      if (a->n_elts < 1 || e[0].slen == 0) return false;
      try {
        for (JIX_MEMINT i = 0; i < a->n_elts; i++) {
          if (e[i].slen) append(e[i].s, static_cast<size_t>(e[i].slen));
          out.push_back('\n');
        }
      } catch (const std::bad_alloc &) {
        Fail("Error: Failed to allocated array for string data.");
      }
      return true;
    }
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    // arr_len is used as the size of the whole array in bytes, not as a number of elements, so a
    // single append copies it.
    case JIX_TYP_ULONG64: append(a->data, static_cast<size_t>(a->arr_len)); return true;
    // An array of another type raises its own message here, whereas a scalar of another type
    // returns false and leaves the message to PUT.
    default: Fail("Error: Data type not supported.");
  }
}

namespace {

// The frame of every transfer method: its keywords and plain arguments, the
// object's client (refused inside a callback), marked running while the body
// works; a failure becomes the language's message. The body's result, if
// any, is returned.
using TransferKeywords = jixmod::Keywords<TransferKw>;

// N is the number of plain arguments including the object, which is plain[0]. It must agree with
// the argument counts given in add_transfer_routines, since plain has just N slots.
template <size_t N, class Body>
JIX_VPTR transfer(int argc, JIX_VPTR argv[], char *argk, Method method, Body &&body) {
  // kw lives until transfer returns, so the keyword variables stay available during the whole
  // body.
  TransferKeywords kw;
  JIX_VPTR plain[N] = {};
  kw.process(argc, argv, argk, kTransferKw, method, plain);
  UrlSelf s = JIXnetURLGetCurl(plain[0]);
  RefuseNested();
  JIX_VPTR result = nullptr;
  // With MSG_LONGJMP a caught failure unwinds out of transfer, so the return below is reached only
  // when the body ran to its end. The body's locals are destroyed on the way out.
  Guarded(MSG_LONGJMP, [&] {
    CCurl &c = NeedCurl(s);
    // The mark is a local of this lambda and is constructed before the body runs, so it ends after
    // the body's locals are gone, on success and on failure alike.
    RunningClient running(c);
    body(kw, plain, s, c, result);
  });
  return result;
}

// A body may leave its result null, for example a PUT for which the client names no response file.
// The caller then gets an empty string.
JIX_VPTR or_empty(JIX_VPTR result) { return result ? result : string_result(""); }

// ---- GET --------------------------------------------------------------------------

JIX_VPTR url_get(int argc, JIX_VPTR argv[], char *argk) {
  return or_empty(transfer<1>(
      argc, argv, argk, kGet, [&](TransferKeywords &kw, JIX_VPTR *, UrlSelf &s, CCurl &c, JIX_VPTR &result) {
        prepare(c, false);
        if (flag(kw.explicit_given, kw.explicit_ssl))
          c.CurlSetFtpExplicitSsl(1);
        else
          c.CurlSetFtpExplicitSsl(0);
        // STRING_ARRAY implies reading into memory, so it works without BUFFER and takes
        // precedence when both are set.
        const bool lines = flag(kw.string_array_given, kw.string_array);
        const bool buffer = lines || flag(kw.buffer_given, kw.buffer);
        c.CurlSetWriteToBuffer(buffer ? 1 : 0);
        if (!buffer) {
          // An absent or empty FILENAME falls back to this name. With a buffer result, FILENAME is
          // not looked at.
          std::string name = "jix.dat";
          if (kw.filename_given && kw.filename) {
            std::string f = cut(string_keyword(kw.filename, false));
            if (!f.empty()) name = f;
          }
          // The check is made on the name as given, before the path is expanded.
          if (!CCurl::CurlIsValidFilename(name.c_str()))
            Fail("Error: Filename does not appear to end with a valid filename.");
          std::string full = expanded(name);
          // Both names are set because the scheme is not known until request_url has run; after
          // that the one for the actual protocol is read back.
          c.CurlSetHttpGetFilename(full.c_str());
          c.CurlSetFtpGetFilename(full.c_str());
        }
        std::string given;
        if (kw.url_given && kw.url) given = string_keyword(kw.url, true);
        std::string url = request_url(s, c, kw.url_given && kw.url ? &given : nullptr, true);
        Kind kind = scheme_kind(c);
        // Thrown rather than passed to Fail, so Guarded reports it with "CCurlException: " in
        // front. The same holds for the other CCurlExceptions in these methods.
        if (kind == Kind::Neither) throw CCurlException("Error: Scheme must be HTTP, HTTPS, FTP or FTPS.");
        const bool http = kind == Kind::Http;
        const char *who = http ? "Http" : "Ftp";
        const char *low = http ? "http" : "ftp";
        report(c, std::string("Sending ") + who + " Get Request: ");
        report(c, url);
        c.CurlPerform(url.c_str(), http ? CCurl::kHttpGet : CCurl::kFtpGet);
        if (!buffer) {
          // The name is read back from the client after the transfer, and a null or empty one is
          // treated as a failed request.
          const char *file = http ? c.CurlGetHttpGetFilename() : c.CurlGetFtpGetFilename();
          if (!file || !*file)
            throw CCurlException((std::string("Error: ") + low + " request failed to get a file.").c_str());
          result = string_result(file);
          report(c, std::string(who) + " Get response written to: ");
          report(c, file);
        } else {
          if (c.CurlGetResponseLength() == 0)
            throw CCurlException(
                (std::string("Error: ") + low + " request failed to get data. Response buffer is empty.").c_str());
          if (!c.CurlGetResponseBuffer())
            throw CCurlException(
                (std::string("Error: ") + low + " request failed to get data. Response buffer is null.").c_str());
          const int64_t n = c.CurlGetResponseLength();
          std::string text;
          if (lines) {
            result = JIXnetURLSplitLines(c.CurlGetResponseBuffer(), n);
            text = std::string(who) + " Get response written to a string array.";
          } else {
            char *data = JIX_MakeTempVector(JIX_TYP_BYTE, static_cast<JIX_MEMINT>(n), JIX_ARR_FILL_NONE, &result);
            // The bytes are copied into the result variable while the client still owns the
            // response; the buffer is released below, so this order has to stay.
            std::memcpy(data, c.CurlGetResponseBuffer(), static_cast<size_t>(n));
            text = cut(std::string(who) + " Get response written to a buffer. Buffer Length = " + std::to_string(n),
                       255);
          }
          c.CurlFreeResponseBuffer();
          report(c, text);
        }
        report(c, std::string(who) + " Get completed.");
      }));
}

// ---- PUT --------------------------------------------------------------------------

JIX_VPTR url_put(int argc, JIX_VPTR argv[], char *argk) {
  return or_empty(transfer<2>(
      argc, argv, argk, kPut, [&](TransferKeywords &kw, JIX_VPTR *plain, UrlSelf &s, CCurl &c, JIX_VPTR &result) {
        std::vector<unsigned char> data;  // the upload, owned here for the transfer
        // The client never keeps the address of data past this method (and is
        // still alive here when its object was destroyed meanwhile).
        struct ForgetUpload {
          CCurl &c;
          // forget is declared after data and is therefore destroyed first, while the bytes still
          // exist. This also happens when an exception leaves the body.
          ~ForgetUpload() { c.CurlSetUploadBuffer(0, nullptr, 0); }
        } forget{c};
        prepare(c, false);
        c.CurlSetFtpExplicitSsl(flag(kw.explicit_given, kw.explicit_ssl) ? 1 : 0);
        // In PUT this keyword describes the upload: the argument holds the data itself instead of
        // a file name. In GET the same keyword chooses where the response goes.
        const bool buffer = flag(kw.buffer_given, kw.buffer);
        std::string upload;
        if (buffer) {
          if (!JIXnetURLPutData(plain[1], data))
            Fail("Error: Passed in data buffer is not a supported data type or is empty.");
          // The client receives the address of the vector's storage, so data must not be changed
          // or resized from here on.
          c.CurlSetUploadBuffer(1, data.data(), data.size());
        } else {
          JIX_VPTR tmp = nullptr;
          // The argument may need converting, in which case tmp holds the new variable. held
          // releases it at the end of this block, after the text has been copied into upload,
          // which is declared outside because the status report uses it later.
          JIX_STRING *f = JIX_VarGet1EltStringDesc(plain[1], &tmp, 0);
          jixmod::Temp held = jixmod::Temp::if_temp(tmp, plain[1]);
          upload = cut(f ? string_text(*f) : std::string());
          if (upload.empty()) Fail("Error: Passed in Filename arguement is empty.");
          c.CurlSetUploadFilename(upload.c_str());
        }
        const bool lines = flag(kw.string_array_given, kw.string_array);
        c.CurlSetWriteToBuffer(lines ? 1 : 0);
        if (!lines) {
          std::string name = "PutRsp.dat";
          if (kw.filename_given && kw.filename) {
            std::string f = cut(string_keyword(kw.filename, false));
            if (!f.empty()) {
              // Only a name given by the caller is checked; an empty one leaves the default in
              // place.
              if (!CCurl::CurlIsValidFilename(f.c_str()))
                Fail("Error: Response_Filename does not appear to end with a valid filename.");
              name = f;
            }
          }
          std::string full = expanded(name);
          c.CurlSetHttpPutFilename(full.c_str());
          c.CurlSetFtpPutFilename(full.c_str());
        }
        std::string given;
        // Unlike GET, an array of several URLs is refused here.
        if (kw.url_given && kw.url) given = string_keyword(kw.url, false);
        std::string url = request_url(s, c, kw.url_given && kw.url ? &given : nullptr, false);
        Kind kind = scheme_kind(c);
        auto pushing = [&](const char *where) {
          if (buffer)
            report(c, std::string("Pushing data buffer to ") + where + " server.");
          else {
            report(c, std::string("Pushing file to ") + where + " server: ");
            report(c, upload);
          }
        };
        if (kind == Kind::Ftp) {
          report(c, "Sending Ftp Put Request. URL used: ");
          report(c, url);
          pushing("Ftp");
          c.CurlPerform(url.c_str(), CCurl::kFtpPut);
          // A response file is optional for an upload, so a null name is no error and leaves the
          // result unset.
          if (const char *file = c.CurlGetFtpPutFilename()) {
            report(c, "A response to the Ftp Put request was written to:");
            report(c, file);
            result = string_result(file);
          }
          report(c, "Ftp Put completed.");
        } else if (kind == Kind::Http) {
          // POST is read in the HTTP branch alone and has no influence on an FTP upload.
          const bool post = flag(kw.post_given, kw.post);
          const char *verb = post ? "Post" : "Put";
          report(c, std::string("Sending Http ") + verb + " Request. URL used: ");
          report(c, url);
          pushing("Http");
          c.CurlPerform(url.c_str(), post ? CCurl::kHttpPost : CCurl::kHttpPut);
          if (lines) {
            // An empty response is accepted, unlike in GET: the split then returns a scalar empty
            // string.
            result = JIXnetURLSplitLines(c.CurlGetResponseBuffer(), c.CurlGetResponseLength());
            report(c, "Http Get response written to a string array.");
            c.CurlFreeResponseBuffer();
          } else if (const char *file = c.CurlGetHttpPutFilename()) {
            report(c, std::string("A response to the Http ") + verb + " request was written to:");
            report(c, file);
            result = string_result(file);
          }
          report(c, std::string("Http ") + verb + " completed.");
        } else {
          throw CCurlException("Error: Scheme must be HTTP, HTTPS, FTP or FTPS.");
        }
      }));
}

// ---- GETFTPDIRLIST ----------------------------------------------------------------

JIX_VPTR url_getftpdirlist(int argc, JIX_VPTR argv[], char *argk) {
  return or_empty(transfer<1>(
      argc, argv, argk, kDir, [&](TransferKeywords &kw, JIX_VPTR *, UrlSelf &s, CCurl &c, JIX_VPTR &result) {
        prepare(c, true);
        c.CurlSetFtpGetFilename("DirRsp.dat");
        const bool names = flag(kw.short_given, kw.short_list);
        c.CurlSetFtpExplicitSsl(flag(kw.explicit_given, kw.explicit_ssl) ? 1 : 0);
        c.CurlSetWriteToBuffer(1);
        c.CurlSetFtpDirListType(names ? 1 : 0);
        std::string url;
        if (kw.url_given && kw.url) {
          std::string given = string_keyword(kw.url, false);
          if (given.empty()) Fail("Error: Passed in URL is empty.");
          c.CurlParseUrl(given.c_str());
          url = cut(given.back() == '/' ? given : given + "/");
        } else {
          copy_properties(s, c, true, false);
          std::string path = s.text(g_layout.path);
          if (path.empty()) {
            // The root directory: the URL of scheme, host and port and a "/".
            c.CurlSetPath(nullptr);
            c.CurlSetQuery(nullptr);
            url = cut(built_url(c) + "/");
          } else {
            // The path set by copy_properties is replaced by one ending in a slash, "pub" becoming
            // "pub/", before the URL is built from it.
            c.CurlSetPath((path.back() != '/' ? path + "/" : path).c_str());
            url = built_url(c);
          }
        }
        // Stands after both branches because each of them sets the scheme by its own way, and
        // before the transfer, so another scheme sends nothing.
        if (scheme_kind(c) != Kind::Ftp)
          throw CCurlException("Error: Scheme must be FTP or FTPS when calling the Directory method.");
        report(c, "Sending Ftp Dir Request: ");
        report(c, url);
        c.CurlPerform(url.c_str(), CCurl::kFtpDir);
        // An empty directory is a valid answer and gives an empty string, where GET treats a
        // response of length zero as an error.
        if (c.CurlGetResponseLength() == 0) {
          result = string_result("");
        } else {
          if (!c.CurlGetResponseBuffer())
            throw CCurlException("Error: failed to get directory info. Response buffer is null.");
          result = JIXnetURLSplitLines(c.CurlGetResponseBuffer(), c.CurlGetResponseLength());
        }
        c.CurlFreeResponseBuffer();
        report(c, "Ftp Dir completed.");
      }));
}

// ---- FTPCOMMAND -------------------------------------------------------------------

bool has_line_end(const std::string &t) { return t.find_first_of("\r\n") != std::string::npos; }

// Compares the first three letters without regard to case, so "DELE a.txt" and "rnfr old" pass
// while "LIST" does not. The rest of the text is not examined here; the callers check it for line
// ends.
bool accepted_command(const std::string &t) {
  static const char *const kAccepted[] = {"del", "cwd", "rmd", "mkd", "rnf", "rnt"};
  if (t.size() < 3) return false;
  for (const char *a : kAccepted)
    if (!strncasecmp(t.c_str(), a, 3)) return true;
  return false;
}

JIX_VPTR url_ftpcommand(int argc, JIX_VPTR argv[], char *argk) {
  return or_empty(transfer<2>(argc, argv, argk, kCmd,
                              [&](TransferKeywords &kw, JIX_VPTR *plain, UrlSelf &s, CCurl &c, JIX_VPTR &result) {
                                prepare(c, false);
                                c.CurlSetFtpExplicitSsl(flag(kw.explicit_given, kw.explicit_ssl) ? 1 : 0);
                                c.CurlSetHttpPutFilename("FtpCmdRsp.dat");
                                c.CurlSetFtpPutFilename("FtpCmdRsp.dat");
                                std::string url, path;
                                if (kw.url_given && kw.url) {
                                  std::string given = string_keyword(kw.url, false);
                                  if (given.empty()) Fail("Error: Passed in URL is empty.");
                                  c.CurlParseUrl(given.c_str());
                                  size_t third = std::string::npos;
                                  for (size_t i = 0, seen = 0; i < given.size(); i++)
                                    if (given[i] == '/' && ++seen == 3) {
                                      third = i;
                                      break;
                                    }
                                  url = third == std::string::npos ? given : given.substr(0, third);
                                  if (third != std::string::npos && c.CurlGetPath()) path = c.CurlGetPath();
                                } else {
                                  copy_properties(s, c, false, false);
                                  url = built_url(c);
                                  path = s.text(g_layout.path);
                                  // The leading slash is removed because the command built below
                                  // supplies one: "/pub" ends as "cwd /pub".
                                  if (!path.empty() && path[0] == '/') path.erase(0, 1);
                                }
                                // A line end would let the text carry further commands.
                                if (has_line_end(path)) Fail("Error: Passed in Ftp Command arguement is not valid.");
                                std::string first = cut(path.empty() ? std::string("cwd /") : "cwd /" + path);
                                // The commands travel in the client's header list. It is emptied
                                // first so that entries of an earlier call are not sent again, and
                                // the directory change is added before the user's commands because
                                // it has to precede them.
                                c.CurlClearHeaders();
                                c.CurlAddHeader(first.c_str());
                                JIX_VPTR cmd = plain[1];
                                if (cmd->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(cmd, MSG_LONGJMP);
                                if (!(cmd->flags & JIX_VAR_ARRAY)) {
                                  std::string t = string_text(cmd->value.str);
                                  if (t.empty()) Fail("Error: Passed in Ftp Command arguement is empty.");
                                  if (has_line_end(t)) Fail("Error: Passed in Ftp Command arguement is not valid.");
                                  if (!accepted_command(t)) Fail("Error: Passed in Ftp Command is not supported.");
                                  c.CurlAddHeader(t.c_str());
                                } else {
                                  JIX_ARRAY *a = cmd->value.arr;
                                  auto *e = reinterpret_cast<JIX_STRING *>(a->data);
                                  // The elements are added in array order. A refused element
                                  // raises its message before CurlPerform is reached, so none of
                                  // the commands is sent, not even the valid ones before it.
                                  for (JIX_MEMINT i = 0; i < a->n_elts; i++) {
                                    std::string t = string_text(e[i]);
                                    if (t.empty())
                                      Fail("Error: Passed in Ftp Command array contains an empty string.");
                                    if (t.size() < 4 || has_line_end(t))
                                      Fail("Error: Passed in Ftp Command arguement is not valid.");
                                    if (!accepted_command(t)) Fail("Error: Passed in Ftp Command is not supported.");
                                    c.CurlAddHeader(t.c_str());
                                  }
                                }
                                if (scheme_kind(c) != Kind::Ftp)
                                  throw CCurlException("Error: Scheme must be FTP or FTPS.");
                                report(c, "Sending Ftp Cmd Request. URL used: ");
                                report(c, url);
                                c.CurlPerform(url.c_str(), CCurl::kFtpCommand);
                                if (const char *file = c.CurlGetFtpPutFilename()) {
                                  report(c, "A response to the Ftp Cmd request was written to:");
                                  report(c, file);
                                }
                                report(c, "Ftp Cmd completed, check return value for status.");
                                // The result is the text of the server's replies held by the
                                // client, not the name of the response file. A null text gives an
                                // empty string.
                                result = string_result(c.CurlGetResponseHeader());
                              }));
}

// ---- DELETE -----------------------------------------------------------------------

void url_delete(int argc, JIX_VPTR argv[], char *argk) {
  // DELETE is a procedure: its body leaves the result null, and the return value of transfer is
  // ignored.
  transfer<1>(argc, argv, argk, kDelete, [&](TransferKeywords &kw, JIX_VPTR *, UrlSelf &s, CCurl &c, JIX_VPTR &) {
    prepare(c, true);
    std::string given;
    if (kw.url_given && kw.url) given = converted_keyword(kw.url);
    std::string url = request_url(s, c, kw.url_given && kw.url ? &given : nullptr, false);
    if (scheme_kind(c) != Kind::Http) throw CCurlException("Error: Scheme must be HTTP or HTTPS.");
    c.CurlPerform(url.c_str(), CCurl::kHttpDelete);
    // prepare directed the response into memory, and nothing here reads it, so it is released
    // right after the request.
    c.CurlFreeResponseBuffer();
  });
}

}  // namespace

// The caller must supply room for four functions and one procedure. The two numbers of each entry
// count the object as an argument, so 2, 2 goes with transfer<2> and 1, 1 with transfer<1>.
void add_transfer_routines(JIX_SYSFUN_DEF2 *functions, JIX_SYSFUN_DEF2 *procedures) {
  using jixmod::kKeywords;
  using jixmod::routine;
  functions[0] = routine(url_ftpcommand, "JIXNETURL::FTPCOMMAND", 2, 2, kKeywords);
  functions[1] = routine(url_get, "JIXNETURL::GET", 1, 1, kKeywords);
  functions[2] = routine(url_getftpdirlist, "JIXNETURL::GETFTPDIRLIST", 1, 1, kKeywords);
  functions[3] = routine(url_put, "JIXNETURL::PUT", 2, 2, kKeywords);
  procedures[0] = routine(url_delete, "JIXNETURL::DELETE", 1, 1, kKeywords);
}

}  // namespace jixurl

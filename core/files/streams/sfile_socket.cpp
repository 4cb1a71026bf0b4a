// The socket stream kind: TCP over BSD sockets. A stream listens (attribute
// Listen), accepts a connection on a listening stream (the open options name
// it), or connects to the host named by the stream's name.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/streams/sfile.hpp"
#include "files/streams/sfile_kinds.hpp"

namespace jix {
namespace {

// Opens, reads and writes TCP streams over IPv4 and leaves closing and the position slots to the
// descriptor routines of the system kind. Opening collects the options in a SocketParams, then
// takes one of three ways: listen, accept or connect. A successful open leaves the descriptor in
// handle and the port number in child_end. Accepting and connecting run non-blocking so that a
// timeout can bound them, then go back to blocking mode for the transfers. A listening stream must
// be open before another stream can accept on it.
constexpr int kDefaultConnectTimeout = 75000;
constexpr int kBacklog = 5;
constexpr size_t kNameMax = 1024;

// The defaults hold when the open options carry no socket part. Timeouts are in milliseconds; zero
// or less means no limit, both for the wait in wait_ready and for the transfers.
struct SocketParams {
  int port = 0;
  bool any_port = false;
  const char *port_name = nullptr;
  int connect_timeout = kDefaultConnectTimeout;
  int read_timeout = 0;
  int write_timeout = 0;
};

bool set_blocking(int fd, bool blocking) {
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK)) == 0;
}

// Waits for the descriptor to become ready; false on timeout or failure.
bool wait_ready(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  // A timeout of zero or less becomes -1, which makes poll wait without limit.
  do r = poll(&p, 1, timeout_ms > 0 ? timeout_ms : -1);
  while (r < 0 && errno == EINTR);
  // poll leaves errno alone on a timeout, so it is set here; callers report errno after any false
  // result.
  if (r == 0) errno = ETIMEDOUT;
  return r > 0;
}

// Splits milliseconds into seconds and microseconds: 1500 gives {1, 500000}. Zero or less leaves
// the socket as it is and counts as success.
bool set_timeout(int fd, int option, int ms) {
  if (ms <= 0) return true;
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv)) == 0;
}

// Appends ".port" to the stream's name while it stays under 1024 characters.
void name_with_port(JIX_SFILE *s, const SocketParams &p, int port) {
  char suffix[80];
  // A service name is used as given; otherwise the number is appended, so host "alpha" with port
  // 80 becomes "alpha.80".
  if (p.port_name && !p.any_port)
    snprintf(suffix, sizeof(suffix), ".%s", p.port_name);
  else
    snprintf(suffix, sizeof(suffix), ".%d", port);
  // The strict comparison leaves room for the NUL within 1024 bytes. A name that would grow too
  // long stays unchanged, without an error.
  if (std::strlen(s->name) + std::strlen(suffix) < kNameMax) std::strcat(s->name, suffix);
}

int local_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) return -1;
  return ntohs(a.sin_port);
}

// The caller's errno arrives by value in err, so the close here cannot overwrite the reason being
// reported. Always returns 0, so callers can return its result directly. Pass -1 when there is no
// descriptor to close.
int fail_closing(int fd, int code, int err, JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  if (fd >= 0) close(fd);
  sfile_report(code, JIX_MSG_SYSCODE_ERRNO, err, action, es, s);
  return 0;
}

int open_listener(JIX_SFILE *s, const SocketParams &p, int action, JIX_ERRSTATE *es) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail_closing(-1, JIX_M_FILE_SOCKET_OPNERR, errno, s, action, es);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the system choose a free port; local_port then reads back which one it was.
  a.sin_port = htons(static_cast<uint16_t>(p.any_port ? 0 : p.port));
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0)
    return fail_closing(fd, JIX_M_FILE_SOCKET_CNTBIND, errno, s, action, es);
  if (listen(fd, kBacklog) != 0) return fail_closing(fd, JIX_M_FILE_SOCKET_CNTLISTEN, errno, s, action, es);
  int port = p.port;
  if (p.any_port && (port = local_port(fd)) < 0)
    return fail_closing(fd, JIX_M_FILE_SOCKET_CNTGETNAM, errno, s, action, es);
  s->handle = fd;
  // On a socket stream child_end holds a port number, not a descriptor, so it must not be passed
  // to close.
  s->child_end = port;
  name_with_port(s, p, port);
  return 1;
}

int open_accepted(JIX_SFILE *s, JIX_SFILE *listener, const SocketParams &p, int action, JIX_ERRSTATE *es) {
  int lfd = static_cast<int>(listener->handle);
  // The listener is non-blocking during the wait because a pending connection can vanish between
  // poll and accept4, which would then block past the timeout.
  set_blocking(lfd, false);
  int fd = -1;
  int err = 0;
  if (wait_ready(lfd, POLLIN, p.connect_timeout)) {
    fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    // Saved before set_blocking below, whose fcntl calls may change errno.
    if (fd < 0) err = errno;
  } else {
    err = errno;
  }
  set_blocking(lfd, true);
  if (fd < 0) return fail_closing(-1, JIX_M_FILE_SOCKET_CNTACCEPT, err, s, action, es);
  set_blocking(fd, true);
  int port = local_port(fd);
  if (port < 0) return fail_closing(fd, JIX_M_FILE_SOCKET_CNTGETNAM, errno, s, action, es);
  s->handle = fd;
  s->child_end = port;
  name_with_port(s, p, port);
  return 1;
}

int open_connected(JIX_SFILE *s, const SocketParams &p, int action, JIX_ERRSTATE *es) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *list = nullptr;
  if (getaddrinfo(s->name, nullptr, &hints, &list) != 0 || !list) {
    sfile_report(JIX_M_FILE_SOCKET_BADHOST, 0, 0, action, es, s);
    return 0;
  }
  // Keeps the first failure over all addresses; later ones do not replace it. MSG_SUPPRESS holds
  // the report back until every address has been tried.
  JIX_ERRSTATE kept{};
  int fd = -1;
  for (addrinfo *ai = list; ai && fd < 0; ai = ai->ai_next) {
    sockaddr_in a;
    // The hints ask for AF_INET only, so each result is a sockaddr_in. No service was given to
    // getaddrinfo, so the port is filled in here.
    std::memcpy(&a, ai->ai_addr, sizeof(a));
    a.sin_port = htons(static_cast<uint16_t>(p.port));
    int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c < 0) {
      if (!kept.global_code)
        sfile_report(JIX_M_FILE_SOCKET_OPNERR, JIX_MSG_SYSCODE_ERRNO, errno, MSG_SUPPRESS, &kept, s);
      continue;
    }
    // A non-blocking connect returns EINPROGRESS at once, which lets wait_ready apply the timeout.
    // The timeout counts for each address separately: two silent addresses at 75000 ms can take
    // 150 seconds.
    set_blocking(c, false);
    int r = connect(c, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    int err = 0;
    if (r != 0 && errno != EINPROGRESS) {
      err = errno;
    } else if (r != 0) {
      if (!wait_ready(c, POLLOUT, p.connect_timeout)) {
        err = errno;
      } else {
        // Writable means only that the attempt has ended. SO_ERROR tells whether it succeeded (0)
        // or why it failed.
        socklen_t len = sizeof(err);
        getsockopt(c, SOL_SOCKET, SO_ERROR, &err, &len);
      }
    }
    if (err) {
      if (!kept.global_code)
        sfile_report(JIX_M_FILE_SOCKET_CNTCONNECT, JIX_MSG_SYSCODE_ERRNO, err, MSG_SUPPRESS, &kept, s);
      close(c);
      continue;
    }
    set_blocking(c, true);
    fd = c;
  }
  freeaddrinfo(list);
  if (fd < 0) {
    // The first failure is copied to the caller's state when there is one, and only now raised
    // with the caller's action.
    if (es) *es = kept;
    JIX_MessageThrowErrstate(action, es ? es : &kept);
    return 0;
  }
  s->handle = fd;
  s->child_end = p.port;
  name_with_port(s, p, p.port);
  return 1;
}

int socket_open(JIX_SFILE *s, JIX_SFILE_OPEN_OPTS *opts, int action, JIX_ERRSTATE *es) {
  SocketParams p;
  JIX_SFILE *listener = nullptr;
  // With the socket option set, the values given replace all the defaults, so a connect_timeout of
  // 0 means waiting without limit, not 75 seconds.
  if (opts && (opts->options & JIX_SFILE_OPT_SOCKET)) {
    p.any_port = opts->any_port != 0;
    p.port = opts->port;
    p.port_name = opts->port_name;
    p.connect_timeout = opts->connect_timeout;
    p.read_timeout = opts->read_timeout;
    p.write_timeout = opts->write_timeout;
    listener = opts->listener;
    if (!p.any_port && p.port_name && *p.port_name) {
      servent *se = getservbyname(p.port_name, "tcp");
      if (!se) {
        sfile_report(JIX_M_FILE_SOCKET_BADPORT, 0, 0, action, es, s);
        return 0;
      }
      // getservbyname returns the port in network byte order.
      p.port = ntohs(static_cast<uint16_t>(se->s_port));
    } else {
      p.port_name = nullptr;
    }
  }
  // A listener transfers no data itself, so it returns before the read and write timeouts are
  // applied.
  if (s->flags & JIX_FILE_F_SOCKET_LISTEN) return open_listener(s, p, action, es);
  int ok = listener ? open_accepted(s, listener, p, action, es) : open_connected(s, p, action, es);
  if (!ok) return 0;
  int fd = static_cast<int>(s->handle);
  if (!set_timeout(fd, SO_RCVTIMEO, p.read_timeout) || !set_timeout(fd, SO_SNDTIMEO, p.write_timeout))
    return fail_closing(fd, JIX_M_FILE_SOCKET_OPNERR, errno, s, action, es);
  return 1;
}

// Loops until all bytes have arrived, because recv may deliver fewer than asked for; partial or
// raw mode returns after the first successful recv. The result counts whole elements: 10 bytes of
// 4-byte elements give 2. elt_size must not be zero.
JIX_MEMINT socket_read(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int partial, int action,
                       JIX_ERRSTATE *es) {
  bool raw = s->flags & JIX_FILE_F_RAWIO;
  JIX_MEMINT total = n * elt_size;
  JIX_MEMINT done = 0;
  char *p = static_cast<char *>(buf);
  while (done < total) {
    ssize_t got = recv(static_cast<int>(s->handle), p + done, static_cast<size_t>(total - done), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A non-blocking raw socket with nothing to read; on a blocking socket
      // the same error means that the read timeout expired.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && raw) break;
      sfile_report(JIX_M_FILE_READERR, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
      break;
    }
    // A result of 0 means that the peer has closed its sending side.
    if (got == 0) {
      sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
      break;
    }
    done += got;
    if (partial || raw) break;
  }
  return done / elt_size;
}

JIX_MEMINT socket_write(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                        JIX_ERRSTATE *es) {
  bool raw = s->flags & JIX_FILE_F_RAWIO;
  JIX_MEMINT total = n * elt_size;
  JIX_MEMINT done = 0;
  const char *p = static_cast<const char *>(buf);
  while (done < total) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default; this way it comes back as EPIPE and is reported.
    ssize_t w = send(static_cast<int>(s->handle), p + done, static_cast<size_t>(total - done), MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && raw) break;
      sfile_report(JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s);
      break;
    }
    done += w;
    // Raw mode makes one successful send and returns what it took; otherwise the loop continues
    // after a short send.
    if (raw) break;
  }
  return done / elt_size;
}

// Nothing is buffered at this level, so there is nothing to flush.
int socket_flush(JIX_SFILE *, int, JIX_ERRSTATE *) { return 1; }

}  // namespace
}  // namespace jix

extern "C" const JIX_SFILE_METHODS jix_sfile_socket_methods = {
    jix::socket_open, jix::fd_close, jix::socket_read, jix::socket_write, jix::socket_flush, jix::fd_stat,
    jix::fd_seek,     jix::fd_tell,  jix::fd_truncate, nullptr,           nullptr,
};

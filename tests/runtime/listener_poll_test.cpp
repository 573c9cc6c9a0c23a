// The thread's one poll of listening sockets: a callback runs for the port
// whose connections wait and for no other, again at every look while they
// wait (level-triggered), and never once unwatched, also when a callback
// unwatches another port that was ready at the same look.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include "ListenerPoll.h"
#include "LoopbackClient.h"
#include "WaitUntil.h"

namespace {

// A listening socket on a free loopback port, closed with the object.
struct Listening {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  uint16_t port = 0;
  Listening() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 16) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
  }
  ~Listening() { ::close(fd); }
  // Accepts one waiting connection; whether there was one.
  bool Accept() const {
    const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    ::close(c);
    return true;
  }
};

TEST(ListenerPoll, CallsBackForThePortWhoseConnectionsWaitUntilTheyAreTaken) {
  ListenerPoll& poll = ListenerPoll::ThisThread();
  Listening a, b;
  ASSERT_NE(a.port, 0);
  ASSERT_NE(b.port, 0);
  std::map<int, int> calls;
  bool takeFromB = false;
  ASSERT_TRUE(poll.Watch(a.fd, [&] { ++calls[a.fd]; }));
  ASSERT_TRUE(poll.Watch(b.fd, [&] {
    ++calls[b.fd];
    if (takeFromB) b.Accept();
  }));
  EXPECT_FALSE(poll.Watch(a.fd, [] {})) << "a port watched twice";

  // A connection to b left waiting: reported at one look after another.
  LoopbackClient toB(b.port);
  ASSERT_TRUE(WaitUntil([&] { return calls[b.fd] >= 3; }));
  EXPECT_EQ(calls[a.fd], 0);

  // Taken at the next call: no more calls after it.
  const int waiting = calls[b.fd];
  takeFromB = true;
  ASSERT_TRUE(WaitUntil([&] { return calls[b.fd] > waiting; }));
  const int afterTaken = calls[b.fd];
  LoopbackClient toA(a.port);
  ASSERT_TRUE(WaitUntil([&] { return calls[a.fd] >= 1; }));
  EXPECT_EQ(calls[b.fd], afterTaken);

  // Unwatched: a waits, and is called no more.
  poll.Unwatch(a.fd);
  EXPECT_FALSE(poll.Watching(a.fd));
  const int aCalls = calls[a.fd];
  LoopbackClient toBAgain(b.port);
  ASSERT_TRUE(WaitUntil([&] { return calls[b.fd] > afterTaken; }));
  EXPECT_EQ(calls[a.fd], aCalls);
  EXPECT_TRUE(a.Accept()) << "the connection still waits in the backlog";
  poll.Unwatch(b.fd);
}

TEST(ListenerPoll, ACallbackMayUnwatchAPortReadyAtTheSameLook) {
  ListenerPoll& poll = ListenerPoll::ThisThread();
  Listening a, b;
  int aCalls = 0, bCalls = 0;
  // Whichever runs first unwatches both; the other must not run after.
  const auto both = [&] {
    poll.Unwatch(a.fd);
    poll.Unwatch(b.fd);
  };
  ASSERT_TRUE(poll.Watch(a.fd, [&] { ++aCalls, both(); }));
  ASSERT_TRUE(poll.Watch(b.fd, [&] { ++bCalls, both(); }));
  LoopbackClient toA(a.port), toB(b.port);
  // Both are ready before the event loop looks.
  ASSERT_TRUE(WaitUntil([&] { return aCalls + bCalls >= 1; }));
  // A later look of the event loop, with both connections still waiting:
  // a port still watched would be called again at it.
  Listening c;
  int cCalls = 0;
  ASSERT_TRUE(poll.Watch(c.fd, [&] {
    ++cCalls;
    c.Accept();
  }));
  LoopbackClient toC(c.port);
  ASSERT_TRUE(WaitUntil([&] { return cCalls >= 1; }));
  EXPECT_EQ(aCalls + bCalls, 1);
  poll.Unwatch(c.fd);
}

}  // namespace

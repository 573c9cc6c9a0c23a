#pragma once
// The bodies of one sign (its engine, its moving text) on a LiveClock:
// started, counted and ended together, as a sign's threads were. At the
// sign's end StopAndJoinAll() takes each one off the clock, so none is
// stepped again after it returns and none outlives what it uses.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LiveClock.h"

class SignBodies {
public:
  explicit SignBodies(LiveClock& clock = LiveClock::Process()) : clock_(clock) {}
  SignBodies(const SignBodies&) = delete;
  SignBodies& operator=(const SignBodies&) = delete;
  ~SignBodies() { StopAndJoinAll(); }

  // Called with one line naming the body and the exception that ended it.
  // Set it before the first Start; whatever it uses must outlive
  // StopAndJoinAll.
  void SetFailureReport(std::function<void(const std::string&)> report) {
    failureReport_ = std::move(report);
  }

  // Puts body on the clock, its first step due now. After StopAndJoinAll
  // has begun it is never stepped: it is marked terminated and finished.
  void Start(std::shared_ptr<Thread> body);

  // Asks every body to stop and takes each off the clock (waiting for a
  // step of it that runs). Bodies started meanwhile are ended too. Not
  // from a step.
  void StopAndJoinAll();

  // Bodies started whose last step has not run yet.
  std::size_t Running();

private:
  LiveClock& clock_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Thread>> bodies_;
  bool closing_ = false;
  std::function<void(const std::string&)> failureReport_;
};

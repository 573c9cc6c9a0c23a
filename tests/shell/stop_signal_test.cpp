// The window programs ended by SIGTERM or SIGINT, as a session's logout or
// a service manager ends them: the real signview and signsend in child
// processes on the offscreen platform, each gone soon with exit code 0 and
// its settings written. (With a modal dialog open: program_test.cpp and
// form_test.cpp, which can open one.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include "FileText.h"
#include "LoopbackClient.h"
#include "SignviewChild.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// The stop must take at most a second; a sanitizer's checks at exit (the
// leak check walks the whole heap) may add to that.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kStopBound = 5s;
#else
constexpr auto kStopBound = 1s;
#endif

// Whether process pid has a handler of its own for signal: the program has
// come as far as taking its stop signals.
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

// Sends signal and returns the exit code, with how long the end took.
int StopAndTime(SignviewChild& child, int signal, std::chrono::milliseconds* took) {
  const auto start = std::chrono::steady_clock::now();
  const int code = child.Stop(signal, 30s);
  *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                start);
  return code;
}

class StopSignalTest : public testing::TestWithParam<int> {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

  QTemporaryDir dir;
};

TEST_P(StopSignalTest, SignviewsWindowsEndAtOnceWithTheSettingsWritten) {
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  const std::string ini = Path("signview.INI");
  WriteFileText(ini, "[PC]\nRemote=" + std::to_string(port) + "\n");
  SignviewChild child(SIGNVIEW_EXE, {"--settings", ini});
  ASSERT_TRUE(WaitUntil([&] { return Catches(child.Pid(), GetParam()); }, 30000)) << child.Err();
  // The main window is up: its port listens.
  ASSERT_TRUE(WaitUntil([&] { return LoopbackClient(port).Connected(); }, 30000)) << child.Err();

  std::chrono::milliseconds took{};
  EXPECT_EQ(StopAndTime(child, GetParam(), &took), 0) << child.Err();
  EXPECT_LT(took, kStopBound);
  // Written at the end: the parameter memory beside the port.
  const std::string text = ReadFileText(ini);
  EXPECT_NE(text.find("Remote=" + std::to_string(port) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[EEPROM]"), std::string::npos) << text;
}

TEST_P(StopSignalTest, SignsendsWindowEndsAtOnceWithTheSettingsWritten) {
  // signsend keeps its settings beside itself: a copy of it in a folder of
  // the test's own.
  const QString exe = dir.filePath("signsend");
  ASSERT_TRUE(QFile::copy(SIGNSEND_EXE, exe));
  ASSERT_TRUE(QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner));
  const std::string ini = Path("signsend.INI");
  WriteFileText(ini, "[PC]\nPort=4321\n");
  SignviewChild child(exe.toStdString(), {});
  ASSERT_TRUE(WaitUntil([&] { return Catches(child.Pid(), GetParam()); }, 30000)) << child.Err();

  std::chrono::milliseconds took{};
  EXPECT_EQ(StopAndTime(child, GetParam(), &took), 0) << child.Err();
  EXPECT_LT(took, kStopBound);
  // Written at the end: the address the window showed beside the port.
  const std::string text = ReadFileText(ini);
  EXPECT_NE(text.find("Port=4321"), std::string::npos) << text;
  EXPECT_NE(text.find("IPAddress="), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(EitherSignal, StopSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

}  // namespace

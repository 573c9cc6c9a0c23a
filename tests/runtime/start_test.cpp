// The sign's one start (SignRuntime::Start): each step's failure as a
// value, with the program's exit code and message, and nothing after the
// failed step run; the plan's options, defaults and views in their place.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "FileSettingsSign.h"
#include "FileText.h"
#include "SignRuntime.h"

namespace {

using Step = SignRuntime::StartError::Step;

class StartTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  std::string Path(const std::string& name) const {
    return dir.filePath(QString::fromStdString(name)).toStdString();
  }

  QTemporaryDir dir;
};

// A start whose failure stops it: what is returned, and that neither the
// port nor the engine runs afterwards.
TEST_F(StartTest, EachFailedStepIsReturnedWithItsExitCodeAndMessage) {
  // A sign already on a port makes that port taken.
  auto holder = SignOnSettingsFile(Path("holder.INI"));
  ASSERT_EQ(holder->Listen(0), std::nullopt);
  const int taken = holder->Intake().Port();

  struct Case {
    const char* name;
    std::string settings;  // the file's text; empty: a folder in its place
    bool useDefaults;
    Step step;
    int exitCode;
    QString messageStart;
  };
  const QString unreadable = QString::fromStdString(Path("unreadable.INI"));
  const Case cases[] = {
      {"unreadable settings refused", "", false, Step::kSettings, 2,
       unreadable + " cannot be read"},
      {"no display type", "[PC]\nColumns=99\nRemote=1\n", true, Step::kDisplayType, 1,
       "the settings file chooses no display type (Columns=99 is outside its list)"},
      {"no display type, rows below the list", "[PC]\nRows=-1\n", true, Step::kDisplayType, 1,
       "the settings file chooses no display type (Rows=-1 is outside its list)"},
      {"port zero", "[PC]\nRemote=0\n", true, Step::kPortNumber, 1,
       "the packet port 0 is not a port number from 1 to 65535"},
      {"port above the range", "[PC]\nRemote=65536\n", true, Step::kPortNumber, 1,
       "the packet port 65536 is not a port number from 1 to 65535"},
      {"port in use", "[PC]\nRemote=" + std::to_string(taken) + "\n", true, Step::kListen, 1,
       QString("cannot listen for packets on port %1: ").arg(taken)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.settings.empty() ? Path("unreadable.INI") : Path("sign.INI");
    if (c.settings.empty())
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    else
      WriteFileText(path, c.settings);
    auto sign = SignOnSettingsFile(path);
    SignRuntime::StartPlan plan;
    if (c.useDefaults) plan.useDefaults = [](const std::string&) {};
    bool viewsOpened = false;
    plan.openViews = [&viewsOpened] {
      viewsOpened = true;
      return std::optional<SignRuntime::StartError>{};
    };
    const auto error = sign->Start(plan);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, c.step);
    EXPECT_EQ(error->exitCode, c.exitCode);
    EXPECT_TRUE(error->message.startsWith(c.messageStart)) << error->message.toStdString();
    if (c.step == Step::kListen) {
      EXPECT_GT(error->message.size(), c.messageStart.size()) << "the system's reason is missing";
    }
    EXPECT_EQ(sign->Intake().Port(), 0);
    EXPECT_FALSE(viewsOpened);
    EXPECT_EQ(sign->Engine(), nullptr);
    sign->Stop(SignRuntime::FinalWrite::kSkip);
  }
}

TEST_F(StartTest, UnreadableSettingsWithDefaultsAreToldAndTheSignStartsOnTheDefaults) {
  const std::string path = Path("folder.INI");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
  auto sign = SignOnSettingsFile(path);
  SignRuntime::StartPlan plan;
  std::vector<std::string> told;
  plan.useDefaults = [&told](const std::string& where) { told.push_back(where); };
  // The default packet port may be taken on this machine; the options put
  // a free one in, after the settings are read.
  plan.applyOptions = [](SimulatorSettings& settings) { settings.remote = 0; };
  plan.anyFreePort = true;
  ASSERT_EQ(sign->Start(plan), std::nullopt);
  EXPECT_EQ(told, std::vector<std::string>{path});
  EXPECT_EQ(sign->Settings().columns, SimulatorSettings{}.columns);
  EXPECT_NE(sign->Intake().Port(), 0);
  EXPECT_NE(sign->Engine(), nullptr);
  sign->Stop(SignRuntime::FinalWrite::kSkip);
}

TEST_F(StartTest, OptionsApplyAfterTheSettingsAndBeforeTheChecksAndTheClockIsSet) {
  // The file chooses no display type and a port outside the range; the
  // options mend both, so the start goes through, on the plan's clock.
  WriteFileText(Path("sign.INI"), "[PC]\nColumns=99\nRemote=70000\n");
  auto sign = SignOnSettingsFile(Path("sign.INI"));
  SignRuntime::StartPlan plan;
  plan.applyOptions = [](SimulatorSettings& settings) {
    settings.columns = 1;
    settings.remote = 0;
  };
  plan.anyFreePort = true;
  plan.startEngine = false;
  const QDateTime clock(QDate(2031, 2, 3), QTime(4, 5, 6));
  plan.clock = clock;
  ASSERT_EQ(sign->Start(plan), std::nullopt);
  EXPECT_EQ(sign->Settings().columns, 1);
  // The sign's clock runs on from the plan's start, not the computer's.
  const QDateTime now = sign->Platform().LocalNow();
  EXPECT_GE(now, clock);
  EXPECT_LT(now, clock.addSecs(60));
  EXPECT_NE(sign->Intake().Port(), 0);
  // startEngine false: the front starts it when every sign is ready.
  EXPECT_EQ(sign->Engine(), nullptr);
  EXPECT_TRUE(sign->StartEngine());
  EXPECT_NE(sign->Engine(), nullptr);
  sign->Stop(SignRuntime::FinalWrite::kSkip);
}

TEST_F(StartTest, AViewsFailureEndsTheStartAfterThePortAndBeforeTheEngine) {
  WriteFileText(Path("sign.INI"), "[PC]\nRemote=0\n");
  auto sign = SignOnSettingsFile(Path("sign.INI"));
  SignRuntime::StartPlan plan;
  plan.anyFreePort = true;
  quint16 portWhenViewsOpened = 0;
  plan.openViews = [&] {
    portWhenViewsOpened = sign->Intake().Port();
    return std::optional<SignRuntime::StartError>{
        SignRuntime::StartError{Step::kViews, 1, "cannot serve HTTP"}};
  };
  const auto error = sign->Start(plan);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->step, Step::kViews);
  EXPECT_EQ(error->message, "cannot serve HTTP");
  EXPECT_NE(portWhenViewsOpened, 0);
  EXPECT_EQ(sign->Engine(), nullptr);
  sign->Stop(SignRuntime::FinalWrite::kSkip);
}

}  // namespace

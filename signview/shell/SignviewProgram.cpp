#include "SignviewProgram.h"

#include <cstdio>

SignviewProgram::SignviewProgram(std::unique_ptr<SettingsStore> store,
                                 const SignviewOptions& options)
    : runtime_(std::move(store)) {
  // The windows take the start's first part here; the main window opens
  // the port and the simulation window starts the engine, as the operator
  // asks.
  SignRuntime::StartPlan plan;
  plan.applyOptions = [&options](SimulatorSettings& settings) { ApplyOptions(options, settings); };
  plan.clock = options.clock;
  plan.useDefaults = [this](const std::string& path) {
    runtime_.Log().Append(
        QStringLiteral("The settings file %1 could not be read; the defaults are used")
            .arg(QString::fromStdString(path)));
  };
  runtime_.Prepare(plan);  // refuses nothing: unreadable settings give the defaults

  simulator_ = std::make_unique<TSimulator>(runtime_);
  mainForm_ = std::make_unique<TMainForm>(runtime_, *simulator_);
  simulator_->setFont(mainForm_->font());
  connect(mainForm_.get(), &TMainForm::closed, this, [this] {
    Stop();
    emit finished();
  });
}

SignviewProgram::~SignviewProgram() { Stop(); }

void SignviewProgram::Start() { mainForm_->show(); }

void SignviewProgram::Stop() {
  if (stopped_) return;
  stopped_ = true;
  simulator_->close();
  runtime_.Stop(SignRuntime::FinalWrite::kSkip);
}

void SignviewProgram::RequestStop() {
  if (stopped_) return;
  if (auto problem = mainForm_->CloseForStop())
    std::fprintf(stderr, "signview: %s; the settings were not saved\n",
                 problem->toLocal8Bit().constData());
  Stop();
  emit finished();
}

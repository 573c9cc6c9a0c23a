#include "SignviewProgram.h"

#include <cstdio>

SignviewProgram::SignviewProgram(std::unique_ptr<SettingsStore> store,
                                 const SignviewOptions& options)
    : runtime_(std::move(store)) {
  if (auto unreadable = runtime_.LoadSettings())
    runtime_.Log().Append(
        QStringLiteral("The settings file %1 could not be read; the defaults are used")
            .arg(QString::fromStdString(*unreadable)));
  ApplyOptions(options, runtime_.Settings());
  if (options.clock) runtime_.SetClockStart(*options.clock);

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

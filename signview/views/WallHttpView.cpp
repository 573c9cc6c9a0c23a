/*
 * Serves several sign runtimes on one HTTP server. For each sign, the constructor builds a
 * SignPages and a PacketWaits, indexed like signs_ and found by name through numbers_. It then
 * builds one LedPush that streams every sign's ticks and status lines. SignOfPath splits paths
 * under /sign/NAME/ and hands them to that sign's waits or pages, and every sign's pictures go
 * through the one shared workers_.
 */
#include "WallHttpView.h"

#include <QJsonArray>

#include "CodePage1250.h"
#include "RuntimeState.h"
#include "SignRuntime.h"
#include "StudioPages.h"

namespace {
// The text a sign holds, up to its first zero, in the sign's code page.
QString TextOf(const EngineSnapshot& s) {
  // The text is bounded by the array's size when it holds no zero.
  std::size_t n = 0;
  while (n < sizeof s.text && s.text[n] != 0) ++n;
  const std::u32string text = DecodeCp1250(std::span<const uint8_t>(s.text, n));
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// An empty item counts as 0.
int Number(const std::string& item) { return item.empty() ? 0 : std::stoi(item); }
}  // namespace

WallHttpView::WallHttpView(std::vector<Sign> signs, QObject* parent)
    : QObject(parent), signs_(std::move(signs)), server_(std::make_unique<HttpServer>()) {
  HttpServer::Limits limits = server_->GetLimits();
  limits.packetIntakes = signs_.size();  // one each
  server_->SetLimits(limits);
  const int count = static_cast<int>(signs_.size());
  for (int i = 0; i < count; ++i) {
    SignRuntime& runtime = *signs_[static_cast<std::size_t>(i)].runtime;
    // numbers_ maps a name to its index in signs_, pages_ and waits_, which are all filled in this
    // same order.
    numbers_[QString::fromStdString(signs_[static_cast<std::size_t>(i)].name)] = i;
    const QString name = QString::fromStdString(signs_[static_cast<std::size_t>(i)].name);
    // The lambda holds runtime by reference, so the runtime must outlive the pages; it adds the
    // runtime's state and the sign's name to state.json.
    auto pages = std::make_unique<SignPages>(runtime.State(), [&runtime, name](QJsonObject& state) {
      AddRuntimeState(runtime, state);
      state["name"] = name;  // the page names the wall's sign
    });
    // History is kept so that animation.gif can be answered from it.
    runtime.SetKeepHistory(true);
    pages->SetHistory(&runtime.History());
    pages->SetWorkers(&workers_);
    // A finished wait answers with the sign's state.json, built from its latest snapshot.
    auto waits = std::make_unique<PacketWaits>(runtime.State(), [page = pages.get()] {
      return JsonResponse(page->StateJson(*page->State().Latest()));
    });
    // A sign's /wait answers from the tick that shows the packet.
    connect(&runtime, &SignRuntime::packetShown, waits.get(), &PacketWaits::Shown);
    connect(&runtime, &SignRuntime::tickShown, waits.get(), &PacketWaits::Shown);
    waits_.push_back(std::move(waits));
    pages_.push_back(std::move(pages));
  }
  // One stream for the wall and for every sign's page: frames carry the
  // sign's number, and a page follows the signs its path names.
  push_ = new LedPush(
      count,
      [this, count](const QString& path) -> std::optional<std::vector<int>> {
        // The wall's own stream follows every sign: for three signs it gets {0, 1, 2}.
        if (path == "/leds") {
          std::vector<int> all(static_cast<std::size_t>(count));
          for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
          return all;
        }
        QString rest;
        const int sign = SignOfPath(path, &rest);
        // Any other path, or an unknown name, serves no stream and is refused before the upgrade.
        if (sign < 0 || rest != "/leds") return std::nullopt;
        return std::vector<int>{sign};
      },
      [this](int sign) { return signs_[static_cast<std::size_t>(sign)].runtime->State().Latest(); },
      this);
  for (int i = 0; i < count; ++i) {
    SignRuntime* runtime = signs_[static_cast<std::size_t>(i)].runtime;
    connect(runtime, &SignRuntime::tickShown, this,
            [this, i](const EngineSnapshot& snapshot) { push_->Publish(i, snapshot); });
    connect(&runtime->Log(), &LogSink::linesReady, this,
            [this, i](const QStringList& lines, const QList<LogKind>& kinds) {
              // Publishes the status line that LastStatusLine picks from the batch, when there is
              // one.
              if (auto status = LastStatusLine(lines, kinds)) push_->PublishStatus(i, *status);
            });
  }

  server_->Get("/", [](const HttpRequest&) {
    return ResourceResponse(":/web/wall.html", "text/html; charset=utf-8");
  });
  server_->Get("/leds.js", [](const HttpRequest&) {
    return ResourceResponse(":/web/leds.js", "text/javascript; charset=utf-8");
  });
  server_->Get("/signs.json", [this](const HttpRequest&) { return SignsJson(); });
  AddStudioRoutes(*server_);
  // GetLater lets a sign's /wait and its picture pages reply after this handler returns.
  server_->GetLater("/sign/*", [this](const HttpRequest& request, HttpServer::Reply reply) {
    QString rest;
    const int sign = SignOfPath(request.path, &rest);
    if (sign >= 0 && rest == "/wait")
      return waits_[static_cast<std::size_t>(sign)]->Take(request, std::move(reply));
    SignAnswer(request, reply);
  });
  // A path that names no stream is answered 404 before it becomes a
  // WebSocket.
  for (const char* path : {"/leds", "/sign/*"})
    server_->Upgrade(
        path,
        [this](QTcpSocket* socket, const HttpRequest& request) { push_->Take(socket, request); },
        [this](const HttpRequest& request) { return push_->Serves(request.path); });
}

// push_ is a child of this view, and Qt would delete it only after server_ is destroyed, so it is
// deleted here first.
WallHttpView::~WallHttpView() {
  // The pages' sockets go before the server that counts them.
  delete push_;
}

quint16 WallHttpView::Listen(const QHostAddress& address, quint16 port, QString* error) {
  return server_->Listen(address, port, error);
}

int WallHttpView::SignOfPath(const QString& path, QString* rest) const {
  static const QString kPrefix = "/sign/";
  if (!path.startsWith(kPrefix)) return -1;
  // E.g. /sign/a/log gives name a and rest /log; /sign/a gives an empty rest, which SignAnswer
  // redirects.
  const qsizetype slash = path.indexOf('/', kPrefix.size());
  const QString name = path.mid(kPrefix.size(), slash < 0 ? -1 : slash - kPrefix.size());
  const auto it = numbers_.find(name);
  if (it == numbers_.end()) return -1;
  *rest = slash < 0 ? QString() : path.mid(slash);
  return it->second;
}

void WallHttpView::SignAnswer(const HttpRequest& request, const HttpServer::Reply& reply) const {
  QString rest;
  const int sign = SignOfPath(request.path, &rest);
  if (sign < 0) return reply(HttpResponse::Text(404, "no such sign"));
  if (rest.isEmpty()) {
    // The page's own paths are relative to the sign's folder.
    HttpResponse moved = HttpResponse::Text(301, "the sign's page is at its folder");
    // E.g. /sign/a is sent to /sign/a/.
    moved.headers.emplace_back("Location", request.path.toUtf8() + "/");
    return reply(moved);
  }
  if (rest == "/leds.js")
    return reply(ResourceResponse(":/web/leds.js", "text/javascript; charset=utf-8"));
  // rest without its leading slash is the page name: /sign/a/ gives "", the live page.
  if (!pages_[static_cast<std::size_t>(sign)]->Answer(rest.mid(1), request, reply))
    reply(HttpResponse::Text(404, "no such page"));
}

HttpResponse WallHttpView::SignsJson() const {
  QJsonArray list;
  for (const Sign& sign : signs_) {
    SignRuntime& runtime = *sign.runtime;
    // The geometry comes from the settings, so a sign that has not ticked yet still reports its
    // size, with empty text and a null textEnd.
    const DisplayChoices choices = ChoicesOf(runtime.Settings());
    const auto snapshot = runtime.State().Latest();
    list.append(QJsonObject{
        {"name", QString::fromStdString(sign.name)},
        {"port", runtime.Intake().Port()},
        {"columns", Number(choices.columns)},
        {"lines", Number(choices.lines)},
        {"rows", Number(choices.rows)},
        {"color", choices.color},
        {"text", snapshot ? TextOf(*snapshot) : QString()},
        {"textEnd", snapshot ? TextEndJson(*snapshot) : QJsonValue()},
        {"packets", runtime.Intake().ConnectionsCounted()},
    });
  }
  return JsonResponse(QJsonObject{{"signs", list}});
}

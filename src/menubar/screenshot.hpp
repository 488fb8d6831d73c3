#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn::Screenshot {

// vorn-menubar --screenshot FILE --screen panel|onboarding|settings|update [--scan] [--disclose ID]
struct Request {
  QString file;
  QString screen;
  bool scan = false;
  QString disclose;  // the panel's row whose disclosure is open; empty: none
};

// Whether the raw arguments ask for a screenshot (checked before the
// application object exists, to pick the offscreen platform).
bool requested(int argc, char** argv);

// The request in the arguments, or nothing with a message in error.
std::optional<Request> parse(const QStringList& arguments, QString* error);

// Renders one screen with the live environment (after a scan when asked) to
// a PNG file. Returns the process's exit status.
int render(const Request& request);

}  // namespace vorn::Screenshot

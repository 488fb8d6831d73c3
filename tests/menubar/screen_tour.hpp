#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "fixture_home.hpp"

namespace vorn::test {

// Called once per state with the screen laid out and shown; the widget lives
// only for the call.
using ScreenVisit = std::function<void(const std::string& name, QWidget* screen)>;

// Shows every screen of the tray in each state a person meets, over the
// fixture home (which it scans, cleans and empties): the panel before and
// after a scan, a row opened, the confirmation, the run and its report,
// nothing left to reclaim, the prepare domain, onboarding, the settings, the
// update-required screen and the question before quitting during a clean.
// Colours are read from the application palette as each screen is made.
void tourScreens(FixtureHome& home, const ScreenVisit& visit);

// Opens the question the running program asks before quitting during a
// clean, calls look with it shown, and answers it "keep cleaning".
void withQuitQuestion(const std::function<void(QWidget* box)>& look);

// Lets posted layout requests settle, as they come in rounds.
void settle();

}  // namespace vorn::test

#pragma once

// The main window's user level. It is the constant 0 in this program, so every feature gated on
// a level above 0 stays hidden; the dialogs compare parameters' `user_profile` with it.
constexpr int kMainWindowUserLevel = 0;

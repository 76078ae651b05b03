#pragma once
// Starts a program and returns at once, without waiting for it or telling
// whether it started: a program that cannot be started is not noticed.
#include "helpers/CommandLine.h"

// A command text over the launchers' limit starts nothing.
void WinExecNoWait(const helpers::TCommandLine& command);

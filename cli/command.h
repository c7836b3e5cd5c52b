#pragma once

#include <string>

#include "impedance/impedance.h"

// The failure of a command's result as the tool writes it: the message as an
// error box shows it ("Floating point division by zero."), or the guarded
// command's "Division by zero"; empty when nothing failed.
std::string FailureText(const ImpedanceResult& result);

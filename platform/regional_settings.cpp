/*
 * Forwards to the backend instance, which does the actual lookup.
 */
#include "platform/regional_settings.h"

#include "platform/backend.h"

std::string RegionalDecimalSymbol() { return backend::Backend::Instance().RegionalDecimalSymbol(); }

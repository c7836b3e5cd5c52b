/*
 * Closes messages with a period; bytes from 0x80 up get one too.
 */
#include "core/exception.h"

std::string DisplayedMessage(const std::string& message)
{
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

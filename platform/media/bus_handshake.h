#pragma once

#include <QtCore/QString>

// Whether a message bus answers at the address: a look at the start of the handshake that every
// client does, with a time limit, before the D-Bus library is given the address (its connecting
// waits as long as the bus takes). Only local sockets are looked at; for any other kind of address
// the answer is yes and the library finds out.

namespace media {

bool AnswersHandshake(const QString& address, int timeoutMs);

} // namespace media

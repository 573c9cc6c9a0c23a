#pragma once
// The body of /packets.json: the last packets the sign's intake took,
// oldest first, each explained, as {"packets":[...]} with one object per
// packet as explain::PacketJson writes it. A packet the engine has laid
// out carries what the engine found then; any other is explained from its
// bytes on the geometry of the sign's last tick, and one that a later
// packet replaced before a tick took it has the warning "replaced".
#include <QByteArray>

class SignState;

QByteArray PacketsJson(const SignState& state);

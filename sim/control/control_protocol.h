// The test control protocol of km-sim: one request line in, one reply line out.
//
// Every reply is "ok", "ok <payload>" or "err <reason>". Hex is lowercase, two digits per byte.
//
//   ping                       ok pong
//   reset                      device state to factory defaults, records cleared, all faults off,
//                              output still waiting to be sent dropped
//   clear                      records cleared (raw, commands, sent) and partial commands dropped
//   raw                        ok <hex of every byte received, serial and network, in order>
//   commands                   ok <hex> <hex> ...  each received command (the bytes before its
//                              carriage return) in order; an empty command is written "-"
//   stamps                     ok <ns> <ns> ...  when each of those commands' carriage return
//                              was read (steady clock, nanoseconds; the same clock as
//                              CLOCK_MONOTONIC), in the same order
//   sent                       ok <hex of every byte sent to the program; flood text excepted>
//   datagrams                  ok <hex> <hex> ...  each datagram received on a module's port 23,
//                              in order; an empty one is written "-"
//   get <key>                  ok <value>, in the form `set` takes
//   set <key> <value>          changes the device as its own controls would; keys and values:
//       port_limit 2..4        rolling on|off          mouse_mode absolute|relative
//       buzzer on|off          km 1..4                 usb 1..4
//       hotkey <text>          (the rest of the line, blanks kept)
//       slot <1..4> <x> <y> <name>           x, y 0..999; name is the rest of the line
//       resolution <1..4> <1..9|C1..C4>      (get: resolution <1..4>, get slot <1..4>)
//       layout <cell1> <cell2> <cell3> <cell4>   cells 1..16 of channels 1..4, or the fragments
//                              "FF01B05FF02B06FF03B07FF04B08" (get answers with the fragments)
//   say <hex>                  sends the bytes to the program now, whatever the faults
//   reply <hex>                sends the bytes as a device reply, faults applied
//   report km|usb|mode <1..4>  the device changes channel on its own and says "**C<n>",
//                              "**U<n>" or "**M<n>" (mode: both channels)
//   fault <name> [args]        split <pieces> <gap_ms> | delay <ms> | silent |
//                              garbage [before|lines] [nul|nonul] | flood <bytes/s> [ms] |
//                              missing <line start> (repeatable) | crlf on|off |
//                              join <ms> (output within ms of its first byte leaves as one
//                              chunk: one datagram over the network) |
//                              off [name]   (all faults, or the one named)
//   faults                     ok <active faults separated by "; ">|none
//   hangup <command>           once the device receives this command on the serial line, the
//                              simulator closes its pseudo-terminal (the program's port fails)
//                              and opens a new one; reset disarms it
//   pty                        ok <path of the pseudo-terminal's slave now>
//   usr ...                    answered by the network side (its own protocol)
//   device <n> <request>       with --device-per-module: any request above but usr, to the
//                              device behind module n (0-based: the --usr order, then the
//                              --usr-bulk ones); reset and clear without it reach every device
#pragma once

#include <QByteArray>

#include <functional>

namespace km_sim {

class KmDevice;
class ReplyShaper;

// Decodes hex (blanks allowed between digits); false on anything else or an odd digit count.
bool decode_hex(const QByteArray &hex, QByteArray *bytes);

class ControlProtocol
{
public:
    using UsrHandler = std::function<QByteArray(const QByteArray &)>;

    ControlProtocol(KmDevice *device, ReplyShaper *shaper, UsrHandler usr = {});

    QByteArray handle(const QByteArray &line);

private:
    QByteArray get(const QByteArray &args);
    QByteArray set(const QByteArray &args);
    QByteArray report(const QByteArray &args);

    KmDevice *device_;
    ReplyShaper *shaper_;
    UsrHandler usr_;
};

} // namespace km_sim

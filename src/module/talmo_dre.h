#pragma once
// The module's public interface: what a host loads by name from
// libtalmo_dre.so, and the contract that comes with it.
//
// Calling order: load the library (its start-up runs); write the parameter
// rows into talmo.talmo_session on the host's connection and call DBSync with
// that connection; call Ex_F_RDemonstrativoResultadoExercicio as often as
// wanted; call LibExit once, as the last call; unload.
//
// Failures: the routines catch nothing. A failure leaves them as a C++
// exception of the module's failure types (talmo::Failure and its
// descendants talmo::DatabaseError, talmo::ConversionError; talmo::SilentAbort
// after a message already shown), declared in app/exceptions.h. A host is
// therefore C++, built against the same C++ runtime and the same platform
// libraries, and catches them around every call, as talmo-host does.
//
// Everything runs on the host's user-interface thread.
#include <cstddef>
#include <cstdint>

extern "C" {

// (ignored, the host's open connection: a talmo::data::Connection*, ignored)
void DBSync(std::uintptr_t, std::uintptr_t handle, std::uintptr_t);

// (ignored, modal): any non-zero byte means modal; a modal call returns when
// the window has closed.
void Ex_F_RDemonstrativoResultadoExercicio(std::uintptr_t, std::uint8_t modal);

// Frees the shared objects; only unloading may follow.
void LibExit();

// Diagnostic for scripts: the module's view of the session as lines
// "language", "company code", "company name", "database user", "server date".
// Writes at most size bytes (NUL-terminated) and returns the length needed.
// After LibExit it throws talmo::Failure.
std::size_t TalmoSessionInfo(char* buffer, std::size_t size);

// Opens one demo window by name, after DBSync, and returns when it has
// closed: 0 shown, 2 no window of that name.
int TalmoOpenWindow(const char* name);

// The demo windows as lines "name<TAB>description", written like
// TalmoSessionInfo's text; returns the length needed.
std::size_t TalmoWindowList(char* buffer, std::size_t size);

} // extern "C"

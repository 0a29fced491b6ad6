#include <cstdlib>

// A GUI program has no console on which the runtime's verbose handler could name an uncaught
// exception, and that handler brings a demangler of some 45 KiB: end the process at once.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

#pragma once

// Raised when a resource the program cannot do without fails to load. The window procedure
// catches it and tells the user, so it never unwinds through the system's frames.
class CResourceException {};

[[noreturn]] inline void AfxThrowResourceException() { throw CResourceException{}; }

#include <cstdlib>

// A windowed program has no console for the message GCC's default terminate
// handler prints, yet that handler links the C++ name demangler (about
// 46 KB). Replacing it ends the process as the default handler does after
// printing: by abort().
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

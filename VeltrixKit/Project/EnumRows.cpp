#include "VeltrixKit/Project/EnumRows.h"

namespace veltrix {

namespace {
enum class Probe { first, second, third, last = third };
}  // namespace

// Once for the build: the counting reads the compiler's spelling of a value.
static_assert(enumerationSize<Probe> == 3, "this compiler spells enumeration values as expected");

}  // namespace veltrix

/*
 * Gives ShowDCSevent an empty body, so showing an event does nothing.
 */
#include "engine/errors/error_texts.h"

namespace tavrin {

void ShowDCSevent(int32_t, int32_t) {}

}  // namespace tavrin

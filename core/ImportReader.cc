/*
 * Defines the virtual destructor, so that deleting through the interface destroys the concrete
 * reader.
 */
#include "core/ImportReader.h"

namespace folianto {

ImportReader::~ImportReader() = default;

} // namespace folianto

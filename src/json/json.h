// A small JSON layer for roadbooks: one value type, a strict reader and a writer.
//
// value.h    the value and its sharing: copy-on-write strings, arrays and objects in order
// numbers.h  exact integers of any size, exact comparison, the decimal forms of doubles
// reader.h   the strict reader, which can keep elements as their text
// kept.h     the rules of kept text, shared by the reader and the writer
// writer.h   the result-file layout and one-line text for diagnostics
#pragma once

#include "json/numbers.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

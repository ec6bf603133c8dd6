#pragma once
// The JSON module's types by name only, for headers that declare a record's
// decode and encode: an edit of Json.h then rebuilds only the files that read
// or write values.

namespace veltrix::json {

struct CodingKey;
class DecodingError;
class EncodingError;
class Node;
class TextWriter;
class Value;
struct WriteOptions;

}  // namespace veltrix::json

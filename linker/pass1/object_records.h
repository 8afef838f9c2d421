// The fixed parts of an object module: the 24-byte header, the 14-byte symbol
// records and the 6-byte value records. Their layouts and constants are the
// object-format library's; the linker reads them under its own rules.
#pragma once

#include "objfmt/records.h"

namespace linker {

using objfmt::Name8;

using objfmt::kLibraryMagic;
using objfmt::kObjectMagic;
using objfmt::kRootMagic;

using objfmt::kHeaderSize;
using objfmt::kSymbolRecordSize;
using objfmt::kValueRecordSize;

using objfmt::kAbsolute;
using objfmt::kCode;
using objfmt::kCommon;
using objfmt::kData;
using objfmt::kExternal;
using objfmt::kRelative;
using objfmt::kRoot;
using objfmt::kUdata;
using objfmt::kWeak;
using objfmt::SymbolType;

using objfmt::kGlobalFlag;
using objfmt::kRootFlag;

using objfmt::ModuleHeader;
using objfmt::SymbolRecord;
using objfmt::ValueRecord;

using objfmt::get_word;
using objfmt::put_word;

using objfmt::decode_header;
using objfmt::decode_symbol;
using objfmt::decode_value;
using objfmt::encode_header;
using objfmt::encode_symbol;

}  // namespace linker

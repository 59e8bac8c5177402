#pragma once

// What the three restorers (the desktop restore and both builds of the restore tool) say when a
// set's own facts (its identity, a piece's CRC, the whole length; see varno_record.h) show a fault.
// One text for each, so that all three say it alike. Code page 932 once compiled.

namespace varno {

// A medium whose identity is not that of disk 1's set.
inline constexpr char kTextForeignSet[] = "このﾃﾞｨｽｸは別のｾｯﾄのものです。";
// A medium of the set that the copy never finished.
inline constexpr char kTextUnfinished[] = "このﾃﾞｨｽｸはｺﾋﾟｰが完了していません。";
// A piece whose bytes do not give the CRC its record holds; %d is the disk's number.
inline constexpr char kTextPieceDamaged[] = "%d 枚目のﾃﾞｨｽｸのﾃﾞｰﾀが壊れています。";
// The joined pieces are not as long as the set's record says.
inline constexpr char kTextWrongLength[] = "復元したﾌｧｲﾙの長さがｺﾋﾟｰ情報と違います。";

} // namespace varno

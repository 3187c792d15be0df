// What the terminal's keys mean, decided once for the run: the decoder's
// settings (decoderSettingsOf, below), among them the keys of the terminal's
// own description: the key strings of its terminfo entry, each as the key
// event the system gives that key, in a table the decoder matches before its
// built-in grammar.
//
//   kcuu1 kcud1 kcuf1 kcub1      Up Down Right Left
//   khome kend kich1 kdch1       Home End Ins Del
//   kpp knp kcbt                 PgUp PgDn Shift+Tab
//   kbs kent                     Backspace (8), Enter (13)
//   kf1 … kf12                   F1 … F12; kf0 is F10 where there is no kf10
//   kf13 … kf24, kf25 … kf36     Shift + F1 … F12, Ctrl + F1 … F12
//   kf49 … kf60                  Alt + F1 … F12 (kf37 … kf48, kf61 … kf63:
//                                Ctrl+Shift, Alt+Shift: no event)
//   ka1 ka3 kc1 kc3              the keypad's corners: Home PgUp End PgDn
//   kLFT5 kRIT5 kHOM5 kEND5      Ctrl + Left Right Home End
//   kPRV5 kNXT5                  Ctrl + PgUp PgDn
//
// That is the numbering of ncurses and xterm, twelve function keys to each
// modifier. An entry whose F13 is VT220's (CSI 2 5 ~: rxvt, the Linux
// console, PuTTY, VT220 and its kin) numbers them as VT220 did, Shift adding
// ten to the key: its kf13 … kf20 are Shift + F3 … F10, and kf21 and up have
// no event.
//
// Every other key string of the entry (kb2, the Shift and Alt variants,
// kclr, …) names a key the system has no event for: it is dropped whole, but
// only where the built-in grammar would not already drop it or give it a key
// of its own, and never a single byte, which keeps its own meaning. The mouse
// (kmous) is no key. Of several capabilities with the same bytes, the first
// in the order above wins (kbs before kcub1 where both are ^H).
//
// A NUL in a key string (stored as 0x80 in the compiled entry) is the byte 0.
#pragma once

#include <memory>

#include "terminal/key_decoder.h"
#include "terminal/key_table.h"
#include "terminal/terminal.h"
#include "terminal/terminfo.h"

namespace vantrelo {

std::shared_ptr<const KeyTable> keyTableOf(const TerminfoEntry& entry);

// Everything that decides what the terminal's key bytes mean, decided here
// once: the erase character of its settings as found (VERASE), whether the
// locale is UTF-8, the code-page-437 code of a typed character, the escape
// timeout ESCDELAY asks for, and the key table of $TERM's entry (none
// where there is no entry or it is unreadable). The terminal must be open
// and taken over. Backspace is then the erase character and 0x08 (the
// decoder's single-byte rules), and kbs where the entry names other bytes.
DecoderSettings decoderSettingsOf(const Terminal& terminal);

}  // namespace vantrelo

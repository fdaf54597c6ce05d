/*
 * Checks that the mnemonic lookup links and finds one name.
 */
#include <gtest/gtest.h>

#include "cpu6502/mnemonics.h"

TEST(Smoke, FindsLda) { ASSERT_NE(talpo::find_mnemonic("lda"), nullptr); }

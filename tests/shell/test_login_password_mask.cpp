// The login dialog's password edit shows one "*" for each character typed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStyle>

#include "shell/TfrmLogin.h"

TEST(LoginPasswordMask, EachCharacterShowsAsAStar) {
  TfrmLogin login;
  EXPECT_EQ(login.mePassword->echoMode(), QLineEdit::Password);
  const int shown = login.mePassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                         login.mePassword);
  EXPECT_EQ(shown, int(u'*'));
}

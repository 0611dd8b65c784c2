// The framework's command maps for dialogs: a class lists the buttons it handles with
//   DECLARE_MESSAGE_MAP()                       (in the class)
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)          (in its .cpp)
//     ON_BN_CLICKED(1002, OnOpen)
//   END_MESSAGE_MAP()
// and CDialog::OnCommand calls the member for the command, searching the base classes' maps too.
#pragma once

#include "platform/types.h"

class CDialog;

#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif

typedef void (CDialog::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND; 0 ends the table
  UINT nCode;     // the notification, BN_CLICKED for buttons and menu commands
  UINT nID;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define TARNWICK_MAP_MEMBER(memberFxn) static_cast<AFX_PMSG>(&ThisClass::memberFxn)
#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), TARNWICK_MAP_MEMBER(memberFxn)},
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), TARNWICK_MAP_MEMBER(memberFxn)},
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, nullptr }                                                                          \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

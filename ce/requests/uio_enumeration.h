// The enumeration of the adapters NDISUIO is bound to, keeping those whose identifier matches.
#pragma once

#include "binding_record.h"

// Examines bindings 0 to 7 in order. A binding is accepted when `mask` is 0 or its adapter
// identifier AND `mask` equals `match`; for each accepted one the record gets the identifier,
// the MAC address and the vendor description, and the count goes up. TRUE only when the list
// ended (ERROR_NO_MORE_ITEMS) within the eight; FALSE for another failure, a malformed answer
// or eight bindings without an end. `records` holds BindingRecordCount records.
BOOL UioEnumerateAdapters(HANDLE handle, BindingRecord* records, ULONG mask, ULONG match,
                          ULONG* count);

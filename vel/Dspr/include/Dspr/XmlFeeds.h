#pragma once
// The two periodic tasks of the information centre's XML feeds (every 2
// game seconds, first after 1): each takes at most one file of its
// catalogue (Dspr/Ap70Exchange.h), parses it and imports its records in
// file order (Dspr/WarningImport.h). A file that does not parse is dropped
// whole (logged); nothing of it is imported. A parser is made only for a
// file taken.
void XmlWarn_Opros();
void XmlWind_Opros();

// One text of either feed, imported as the tasks do; the number of records
// handed to the importer, or a negative parse result.
int ImportWarningsXml(const char* text);
int ImportPossessionsXml(const char* text);

#pragma once
// The record-store engine: one network-model database (DB_MNS) with records
// addressed by database addresses, ordered keys and owner-member sets.
//
// The engine's state belongs to the game in hand (qzlib/GameSlots.h): a
// game made after another starts with a closed, empty store. It has no lock
// of its own: the
// current record, a current owner and member per set, a position per key and
// per record-type scan, and the last status. Every access happens on the GUI
// thread or under the model lock.
//
// Every operation returns a status: 0 done, 1 no further member or record,
// 2 key not found, negative values errors. Each error status first passes the
// error hook RecordStoreError (see opening.h), which may stop the program.
//
// Records live in memory while the store is open; the files in the data
// folder are read by Open and written by Close and Initialise (the layout is
// in the folder's README).
#include "recstore/schema.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace recstore {

// Status values.
inline constexpr int kOk = 0;
inline constexpr int kEnd = 1;        // no further member or record; not connected
inline constexpr int kNotFound = 2;   // key find: no such key value
inline constexpr int kBadField = -5;       // invalid field, record type or set number
inline constexpr int kBadAddress = -6;     // invalid record address
inline constexpr int kPathTooLong = -35;   // folder longer than the engine accepts
inline constexpr int kFileOpenFailed = -905;  // a database file cannot be opened
inline constexpr int kFileReadFailed = -914;  // a read from a database file failed
// Errors of our own engine; the error hook takes no action on them.
inline constexpr int kNotOpen = -2001;          // no database open
inline constexpr int kNoCurrentRecord = -2002;
inline constexpr int kNoCurrentOwner = -2003;   // the set has no current owner
inline constexpr int kNoCurrentMember = -2004;  // the set has no current member
inline constexpr int kNotOwnerType = -2005;     // record is not of the set's owner type
inline constexpr int kNotMemberType = -2006;    // record is not of a member type of the set
inline constexpr int kAlreadyConnected = -2007;
inline constexpr int kNotConnected = -2008;
inline constexpr int kHasMembers = -2009;       // delete refused: the record owns members
inline constexpr int kBufferTooSmall = -2010;   // caller's buffer or value shorter than the field
inline constexpr int kDamagedFile = -2011;      // a file of another version, foreign or damaged
inline constexpr int kBadDictionary = -2012;    // dictionary missing or not this schema
inline constexpr int kWriteFailed = -2013;      // a database file could not be written
inline constexpr int kFileFull = -2014;         // no further address in the record's file
inline constexpr int kBadMode = -2015;          // open mode other than "o"
inline constexpr int kAlreadyOpen = -2016;

// The longest folder (with its trailing separator) that the engine takes.
inline constexpr size_t kMaxFolderLength = 255;

// Set-up, before Open. Folders longer than kMaxFolderLength give kPathTooLong.
int SetDictionaryFolder(const std::filesystem::path& folder);
int SetDataFolder(const std::filesystem::path& folder);
// The folder the data files are read from and written to (the dictionary
// folder when no data folder is set).
const std::filesystem::path& DataFolder();
// Settings kept for the reopening after a game is saved; this engine has no
// transaction file and no page cache, so they change nothing else.
struct StoreTuning {
  std::string userId;
  std::filesystem::path activityFile;
  int cachePages = 128;
  int secondCachePages = 1;
  int openFiles = 7;
};
void SetTuning(const StoreTuning& tuning);
const StoreTuning& Tuning();

// The contents of the open store as the files would hold them (records with
// their links, then the keys), without the currency: two stores with equal
// images hold the same records. Empty when none is open.
std::string ContentsImage();

// Opens the database `name` ("DB_MNS") in mode "o" (one exclusive user):
// checks the dictionary in the dictionary folder, then reads the data files
// of the data folder. A missing file raises kFileOpenFailed through the hook
// and, when the hook lets it pass, counts as empty. A file of another
// version, a foreign or a damaged file is refused with kDamagedFile; the
// store stays closed and OpenErrorText() says which file and why.
int Open(std::string_view name, std::string_view mode);
// Writes every file and closes; no action when nothing is open.
int Close();
bool IsOpen();
// The reason of the last failed Open or Close, "" after a success.
const std::string& OpenErrorText();
// Makes the open database empty and writes its empty files.
int Initialise(std::string_view name);
// Removes the database's files from the data folder (the dictionary folder
// when no data folder is set). The database must be closed.
int Destroy(std::string_view name);

int LastStatus();

// A number that changes whenever the store's description of the station
// elements may have changed: the store is opened, closed or emptied, or an
// element record (OBJ_REC) or a picture record (SLIDE_REC) is created,
// deleted, changed or linked into or out of a set. An element's working
// state (its route claim OBJ_IN_ROUTE and its fault marks OBJ_BROKED)
// changes no description. What is worked out from the elements and their
// pictures may be kept while the number stays the same.
uint64_t LayoutGeneration();

// Current record.
int SetCurrentRecord(DbAddr address);
int GetCurrentRecord(DbAddr* address);
int CurrentRecordType(int* type);

// Whole image of the current record. Reading needs a buffer of at least the
// image size; writing takes exactly the image size from `image` (`size` at
// least that) and brings the keys that changed up to date. With an expected
// type other than 0, a current record of another type gives kBadField.
int ReadRecord(void* image, size_t capacity, int expectedType = 0);
int WriteRecord(const void* image, size_t size, int expectedType = 0);
// One top-level field of the current record (a group as a whole; neither a
// group part nor a compound key). Only that field changes.
int ReadField(int field, void* value, size_t capacity);
int WriteField(int field, const void* value, size_t size);
// Creates a record of the type from its image; the new record is current.
// Addresses rise in creation order and are never given out again.
int CreateRecord(int type, const void* image, size_t size);
// The current record leaves every set it is a member of and is removed.
// Refused with kHasMembers while it owns members in any set.
int DeleteRecord();

// Keys. The value is the key's image: a text of at most its width (shorter
// counts as NUL-padded), an integer or address of the field's width, a
// compound key as its components' images in key order. Texts compare as
// unsigned bytes up to the NUL, integers as signed, addresses as unsigned;
// equal values keep the order in which they entered the key.
// Find: 0 and the record current, or 2 with the position before the next
// greater key. Next / last: 0 and the record current, 1 at the end (the
// position then starts again from the first key).
int FindKey(int keyField, const void* value, size_t size);
int FindKey(int keyField, std::string_view text);
int FindKey(int keyField, int32_t number);  // integer and address keys
int NextKey(int keyField);
int LastKey(int keyField);
// The walk among equal keys: as NextKey, but only onto an entry whose value
// equals that of the entry the walk stands after (after a FindKey that
// found, or a NextKey / NextEqualKey that gave 0). 1 when the next entry
// holds another value, when there is none or when the walk stands on no
// entry; the walk then stays where it stands, so that NextKey goes on with
// the next greater value. It reads no record, so the end of the equal keys
// costs no record read.
int NextEqualKey(int keyField);

// Records of a type in storage order (= creation order). Without a position
// Next starts at the first and Prev at the last; 1 at the end, after which
// the position starts again.
int FirstRecord(int type);
int NextRecord(int type);
int PrevRecord(int type);
int LastRecord(int type);

// Set currency. Setting an owner clears the set's current member; setting a
// member (it must be connected) makes its owner the current owner.
int SetCurrentOwner(int set, DbAddr address);
int GetCurrentOwner(int set, DbAddr* address);
int SetCurrentMember(int set, DbAddr address);
int GetCurrentMember(int set, DbAddr* address);
int CurrentRecordBecomesOwner(int set);
int CurrentRecordBecomesMember(int set);
// Members of the current owner; the member found becomes current member and
// current record. Next without a current member gives the first. At the end
// (or on an empty set) 1, and the set has no current member.
int FirstMember(int set);
int NextMember(int set);
int PrevMember(int set);
int LastMember(int set);
// The owner of the current record through the set becomes current record
// and current owner (the record the current member); 1 when not connected.
int FindOwner(int set);
int MemberCount(int set, long* count);
// Connects the current record to the current owner in the set's order
// (last, or after the current member, first when there is none); it becomes
// the current member.
int Connect(int set);
// The current member leaves the set; the member before it (none when it was
// the first) becomes the current member, so that NextMember continues with
// the one after the record that left.
int Disconnect(int set);
// 0 when the current record is connected in (owns members of) the set, else 1.
int IsMember(int set);
int OwnsMembers(int set);

// Typed forms over the record images of schema.h.
template <typename R>
int ReadRecord(R& record) {
  return ReadRecord(&record, sizeof record, R::kType);
}
template <typename R>
int WriteRecord(const R& record) {
  return WriteRecord(&record, sizeof record, R::kType);
}
template <typename R>
int CreateRecord(const R& record) {
  return CreateRecord(R::kType, &record, sizeof record);
}

}  // namespace recstore

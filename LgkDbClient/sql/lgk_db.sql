-- The logic-fault database that the logic-fault database client writes.
-- Texts are the workstation's, code page 1251. The station window's filter
-- of an object's faults joins Faults, Locations, Stations, Mns and Clients
-- by the columns named here.

-- One composition a workstation registered with (its file's entry name,
-- CRC-32, size and last write as a file time).
CREATE TABLE IF NOT EXISTS Mns (
  ID INT AUTO_INCREMENT PRIMARY KEY,
  Name VARCHAR(255) NOT NULL,
  Crc INT UNSIGNED NOT NULL,
  Size INT UNSIGNED NOT NULL,
  WriteTime BIGINT UNSIGNED NOT NULL
) CHARACTER SET cp1251;

-- One registration of a workstation: its id is the client id it gets.
CREATE TABLE IF NOT EXISTS Clients (
  ID_Client INT AUTO_INCREMENT PRIMARY KEY,
  MnsID INT NOT NULL,
  ModuleName VARCHAR(512) NOT NULL,
  Registered TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  INDEX (MnsID)
) CHARACTER SET cp1251;

-- The stations of a composition, by their network code.
CREATE TABLE IF NOT EXISTS Stations (
  ID INT AUTO_INCREMENT PRIMARY KEY,
  MnsID INT NOT NULL,
  StationESR INT NOT NULL,
  Name VARCHAR(100) NOT NULL,
  UNIQUE KEY (MnsID, StationESR)
) CHARACTER SET cp1251;

-- The objects of a station that events were recorded for.
CREATE TABLE IF NOT EXISTS Locations (
  ID INT AUTO_INCREMENT PRIMARY KEY,
  StationID INT NOT NULL,
  ObjName VARCHAR(64) NOT NULL,
  UNIQUE KEY (StationID, ObjName)
) CHARACTER SET cp1251 COLLATE cp1251_bin;

-- One event of the logic-fault control: the record's fields. LocationID is
-- null for the system's own records (start, stop).
CREATE TABLE IF NOT EXISTS Faults (
  FaultID INT AUTO_INCREMENT PRIMARY KEY,
  ClientID INT NOT NULL,
  LocationID INT NULL,
  Kind INT NOT NULL,
  StationName VARCHAR(100) NOT NULL,
  StationESR INT NOT NULL,
  SpanStationESR INT NOT NULL,
  ObjName VARCHAR(64) NOT NULL,
  ObjClass INT NOT NULL,
  FaultType INT NOT NULL,
  PresetComment VARCHAR(254) NOT NULL,
  EventTime INT NOT NULL,
  AlarmTime INT NOT NULL,
  SecondFlag INT NOT NULL,
  HasCommentFile INT NOT NULL,
  ConfirmationTime INT NOT NULL,
  ConfirmedBy VARCHAR(100) NOT NULL,
  Position VARCHAR(20) NOT NULL,
  Comment VARCHAR(1000) NOT NULL,
  INDEX (ClientID, EventTime),
  INDEX (EventTime)
) CHARACTER SET cp1251;

-- The tables of the results database "sim_db", applied to an empty database
-- by the installation (see README.md) and by the tests. The log table
-- vel_log is not here: the event logger creates it itself.
--
-- The server must run with lower_case_table_names=1: the statements spell
-- some table names in another case than here.
--
-- Texts are utf8mb4. Columns that inserts may leave out are nullable or have
-- defaults. Strict SQL mode (the server's default) makes a text too long for
-- its column an error instead of cutting it.

CREATE TABLE Users (
  Pupil_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Surname VARCHAR(259) NOT NULL DEFAULT '',
  Name VARCHAR(259) NOT NULL DEFAULT '',
  Patronymic VARCHAR(259) NOT NULL DEFAULT '',
  Cluster VARCHAR(259) NULL,
  Sex BOOLEAN NOT NULL DEFAULT false,
  Birth_time DATETIME NULL,
  Education VARCHAR(259) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_users_presence (
  Pupil_ID INT NOT NULL PRIMARY KEY,
  Last_presence_time BIGINT NOT NULL DEFAULT 0,
  Is_online INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_roles (
  Role_ID INT NOT NULL PRIMARY KEY,
  Description VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_polygon (
  Polygon_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  GUID CHAR(36) NOT NULL,
  Name VARCHAR(255) NULL,
  Descr TEXT NULL,
  KEY sim_polygon_guid (GUID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_section (
  Section_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Polygon_ID INT NOT NULL,
  Section_name VARCHAR(255) NULL,
  ESR_code INT NOT NULL DEFAULT 0,
  KEY sim_section_polygon (Polygon_ID, ESR_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_station (
  Station_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Section_ID INT NOT NULL,
  Station_name VARCHAR(255) NULL,
  ESR_code INT NOT NULL DEFAULT 0,
  Type INT NOT NULL DEFAULT 0,
  KEY sim_station_section (Section_ID),
  KEY sim_station_esr (ESR_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_lesson (
  LessID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  GUID CHAR(36) NOT NULL,
  Polygon_ID INT NOT NULL,
  Name VARCHAR(255) NULL,
  Descr TEXT NULL,
  LessonNum INT NOT NULL DEFAULT 0,
  KEY sim_lesson_guid (GUID),
  KEY sim_lesson_polygon (Polygon_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_common_game (
  Game_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Begin_time DATETIME NULL,
  End_time DATETIME NULL,
  Begin_play_time DATETIME NULL,
  End_play_time DATETIME NULL,
  Lesson_ID INT NOT NULL DEFAULT 0,
  Polygon_ID INT NOT NULL DEFAULT 0,
  Type INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_particular_game (
  Game_ID INT NOT NULL,
  User_ID INT NOT NULL,
  KEY sim_particular_game_game (Game_ID, User_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_events (
  Event_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Game_ID INT NOT NULL,
  Pupil_ID INT NOT NULL,
  IN_OUT INT NOT NULL DEFAULT 0,
  Role_ID INT NULL,
  Place_ID INT NULL,
  Time DATETIME NULL,
  Play_time DATETIME NULL,
  KEY sim_events_game (Game_ID, Pupil_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_saved_games (
  SavedGame_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Game_ID INT NOT NULL DEFAULT 0,
  GUID CHAR(36) NULL,
  Name VARCHAR(255) NULL,
  Descr TEXT NULL,
  KEY sim_saved_games_guid (GUID),
  KEY sim_saved_games_game (Game_ID),
  -- A saved game goes with its common game (the removals delete that row).
  CONSTRAINT sim_saved_games_common FOREIGN KEY (Game_ID) REFERENCES sim_common_game (Game_ID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_files_storage (
  File_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  File_Name VARCHAR(255) NULL,
  File LONGBLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_saved_games_files (
  SavedGame_ID INT NOT NULL,
  File_ID INT NOT NULL,
  KEY sim_saved_games_files_game (SavedGame_ID),
  KEY sim_saved_games_files_file (File_ID),
  -- A link goes with its saved game and with its file.
  CONSTRAINT sim_saved_games_files_game FOREIGN KEY (SavedGame_ID) REFERENCES sim_saved_games (SavedGame_ID)
    ON DELETE CASCADE,
  CONSTRAINT sim_saved_games_files_file FOREIGN KEY (File_ID) REFERENCES sim_files_storage (File_ID)
    ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_polygon_content (
  Polygon_ID INT NOT NULL,
  File_Code INT NOT NULL,
  File_ID INT NOT NULL,
  KEY sim_polygon_content_polygon (Polygon_ID, File_Code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_lesson_content (
  LessID INT NOT NULL,
  File_Code INT NOT NULL,
  File_ID INT NOT NULL,
  KEY sim_lesson_content_lesson (LessID, File_Code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_common_files (
  Comfile_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  File_Code INT NOT NULL,
  File_ID INT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_fault_types (
  Fault_type_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  LessID INT NOT NULL DEFAULT 0,
  Name VARCHAR(255) NULL,
  Commentary TEXT NULL,
  Class INT NOT NULL DEFAULT 0,
  Type INT NOT NULL DEFAULT 0,
  Duration DATETIME NULL,
  KEY sim_fault_types_lesson (LessID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_faults (
  Fault_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Game_ID INT NOT NULL DEFAULT 0,
  Station_ID INT NULL,
  Fault_type_ID INT NULL,
  Program_ID INT NULL,
  Role_ID INT NULL,
  Fault_name VARCHAR(255) NULL,
  Planning_objects TEXT NULL,
  Object TEXT NULL,
  Criteries TEXT NULL,
  KEY sim_faults_game (Game_ID, Program_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_fault_status (
  Fault_ID INT NOT NULL,
  Status INT NOT NULL,
  Time DATETIME NULL,
  Play_time DATETIME NULL,
  Commentary TEXT NULL,
  KEY sim_fault_status_fault (Fault_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE sim_station_modes (
  Game_ID INT NOT NULL,
  Station_ID INT NOT NULL,
  Mode INT NOT NULL,
  Time DATETIME NULL,
  Play_time DATETIME NULL,
  KEY sim_station_modes_game (Game_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

# The test programs whose whole run is long, with the number of shards each
# runs as (see vel_test): a shard runs every n-th test of its program whole
# and shuffled, side by side with the others. The counts keep a shard near a
# minute on a loaded machine; measured with `scripts/test --timings`, the
# seconds of the whole run at 15 jobs beside other builds.
set(VEL_SHARDS_classroom_run_tests 4)       # 619 s: one lesson a shard
set(VEL_SHARDS_se_composition_tests 5)      # 276 s
set(VEL_SHARDS_velcall_tests 4)             # 194 s
set(VEL_SHARDS_interlocking_safety_tests 3) # 135 s
set(VEL_SHARDS_movement_tests 2)            # 117 s
set(VEL_SHARDS_simengine_run_tests 2)       # 113 s
set(VEL_SHARDS_station_exchange_net_tests 2) # 109 s
set(VEL_SHARDS_fakelayout_tests 2)          # 107 s
set(VEL_SHARDS_pupil_run_db_tests 2)        # 83 s
set(VEL_SHARDS_recstore_tests 2)            # 81 s
set(VEL_SHARDS_transfer_server_db_tests 2)  # 79 s
set(VEL_SHARDS_teacher_run_db_tests 2)      # 77 s
set(VEL_SHARDS_pickwell_teacher_db_tests 2) # 75 s
set(VEL_SHARDS_pupil_dialog_db_tests 2)     # 72 s
set(VEL_SHARDS_velapp_tests 2)              # 69 s
set(VEL_SHARDS_tallyhold_db_tests 2)        # 67 s
set(VEL_SHARDS_net_peer_tests 2)            # 54 s

# The seconds of the longest whole runs (measured as above), which ctest is
# given as each entry's cost: it starts the costly entries first, and a fresh
# build has no timing history of its own, so without them a long run that
# happened to be declared late kept the whole suite waiting at its end. A
# sharded program's cost is its seconds divided among its shards.
set(VEL_SECONDS_classroom_run_tests 760)
set(VEL_SECONDS_se_composition_tests 276)
set(VEL_SECONDS_velcall_tests 210)
set(VEL_SECONDS_interlocking_safety_tests 135)
set(VEL_SECONDS_movement_tests 117)
set(VEL_SECONDS_simengine_run_tests 113)
set(VEL_SECONDS_station_exchange_net_tests 109)
set(VEL_SECONDS_fakelayout_tests 107)
set(VEL_SECONDS_pupil_run_db_tests 120)
set(VEL_SECONDS_recstore_tests 81)
set(VEL_SECONDS_transfer_server_db_tests 79)
set(VEL_SECONDS_teacher_run_db_tests 77)
set(VEL_SECONDS_pickwell_teacher_db_tests 100)
set(VEL_SECONDS_pupil_dialog_db_tests 72)
set(VEL_SECONDS_velapp_tests 69)
set(VEL_SECONDS_tallyhold_db_tests 67)
set(VEL_SECONDS_hem_render_tests 61)
set(VEL_SECONDS_net_peer_tests 54)
set(VEL_SECONDS_qzlib_tests 41)
set(VEL_SECONDS_tu_run_tests 21)
# The main job runs whole in one entry, the longest of all: it starts first.
set(VEL_SECONDS_run_summary_tests 300)

# The programs whose tests run the real program in real time beside other
# processes of their own (a virtual display, peers, clicks, a teacher and
# its pupils) and check what happened within game or real seconds: each
# entry counts as that many of ctest's jobs, so that a full run does not
# crowd the cores they need for their timing. The classroom's shards and
# the main job, which start first, count as two each: at three each the
# five of them took all of 15 jobs, and nothing else ran beside them for
# their first two minutes.
set(VEL_PROCESSORS_classroom_run_tests 2)
set(VEL_PROCESSORS_run_summary_tests 2)
set(VEL_PROCESSORS_fakelayout_tests 2)
set(VEL_PROCESSORS_fakeloconet_run_tests 2)
set(VEL_PROCESSORS_blackbox_run_tests 2)
set(VEL_PROCESSORS_testsupport_tests 2)

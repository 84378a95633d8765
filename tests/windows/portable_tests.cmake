# The tests of tests/ that run on the Windows host too (under wine in the test
# command): every test that is not about POSIX itself.
set(TALVIREN_PORTABLE_TESTS
  arguments_test.cpp block_copy_test.cpp block_definitions_test.cpp block_writer_test.cpp
  body_fixture.cpp crc_paths_test.cpp cursor_copy_test.cpp damaged_copy_test.cpp
  directory_test.cpp drawing_names_test.cpp entity_body_damage_test.cpp
  entity_body_edge_test.cpp entity_body_samples_test.cpp entity_body_test.cpp
  entity_decode_test.cpp entity_frame_test.cpp entity_reader_test.cpp entity_samples_test.cpp
  entity_writer_test.cpp extended_data_test.cpp header_defaults_test.cpp header_open_test.cpp
  header_read_test.cpp header_roundtrip_test.cpp header_samples_test.cpp header_write_test.cpp
  json_test.cpp library_frame_test.cpp name_list_test.cpp paged_file_test.cpp
  paged_peek_test.cpp path_parts_test.cpp platform_find_test.cpp platform_listing_test.cpp
  platform_names_test.cpp sample_copy_test.cpp settings_test.cpp string_test.cpp
  table_codec_test.cpp table_reader_test.cpp table_roundtrip_test.cpp table_samples_test.cpp
  vx_reader_test.cpp vx_table_test.cpp vx_writer_test.cpp writer_frame_test.cpp
  program_test.cpp refs_e2e_test.cpp refs_text_test.cpp cli_test.cpp copy_pass_e2e_test.cpp path_rules_test.cpp ini_file_test.cpp
  replace_drawing_test.cpp replacement_e2e_test.cpp run_folders_test.cpp parallel_entities_test.cpp
)

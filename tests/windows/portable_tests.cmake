# The tests of tests/ that run on the Windows host too (under wine in the test
# command): every test that is not about POSIX itself.
set(TALVIREN_PORTABLE_TESTS
)

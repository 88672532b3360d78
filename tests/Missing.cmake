# Run by the test that stands where tests could not be built: prints what is missing, and fails.
message(FATAL_ERROR "${TEXT}")

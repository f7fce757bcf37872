# The largest picture with its DC scan, or the refinement of its AC
# coefficients, repeated a thousand times (tests/fixtures/graphics).
set -eu
cp "$1/../fixtures/graphics/malformed/repeated_dc_scans.jpg" dc.jpg
cp "$1/../fixtures/graphics/malformed/repeated_refinement_scans.jpg" refine.jpg

# A picture whose decode, unbounded, takes more than 30 seconds: the largest
# one, with the refinement of its AC coefficients repeated a thousand times.
set -eu
cp "$1/../fixtures/graphics/malformed/repeated_refinement_scans.jpg" refine.jpg

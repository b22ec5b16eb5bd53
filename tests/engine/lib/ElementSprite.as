// An exported empty sprite the tests attach as element clips (its class block
// gives the linkage name "__Packages.ElementSprite").
class ElementSprite {
}

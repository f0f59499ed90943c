/*
 * Builds the shop schema in a scratch database from one multi-statement text. It also gives the
 * table names and the count of foreign-key column pairs, which tests compare with what they read
 * back. The three functions share no state beyond the constant text. create sends the whole text
 * in one exec, so the tables are made in the order written, each after the tables it references.
 */
#include "ShopSchema.h"

#include "TestDatabase.h"

namespace ShopSchema {

namespace {

// InnoDB refuses a FOREIGN KEY to a table that does not exist yet, so each table follows the ones
// it references. categories refers only to itself, and settings to nothing.
const char *const kStatements = R"sql(
CREATE TABLE countries (code CHAR(2) PRIMARY KEY, name VARCHAR(80) NOT NULL) ENGINE=InnoDB;
CREATE TABLE customers (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, email VARCHAR(255) NOT NULL,
  full_name VARCHAR(120), created_at DATETIME NOT NULL) ENGINE=InnoDB;
CREATE TABLE addresses (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,
  customer_id INT UNSIGNED NOT NULL, street VARCHAR(200), city VARCHAR(100), zip VARCHAR(12),
  country_code CHAR(2) NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers (id),
  FOREIGN KEY (country_code) REFERENCES countries (code)) ENGINE=InnoDB;
CREATE TABLE categories (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, parent_id INT UNSIGNED,
  name VARCHAR(100) NOT NULL, FOREIGN KEY (parent_id) REFERENCES categories (id)) ENGINE=InnoDB;
CREATE TABLE suppliers (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, name VARCHAR(120) NOT NULL,
  country_code CHAR(2), FOREIGN KEY (country_code) REFERENCES countries (code)) ENGINE=InnoDB;
CREATE TABLE products (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,
  category_id INT UNSIGNED NOT NULL, supplier_id INT UNSIGNED, sku VARCHAR(32) NOT NULL,
  name VARCHAR(200) NOT NULL, price DECIMAL(10,2) NOT NULL, description TEXT,
  FOREIGN KEY (category_id) REFERENCES categories (id),
  FOREIGN KEY (supplier_id) REFERENCES suppliers (id)) ENGINE=InnoDB;
CREATE TABLE warehouses (id SMALLINT UNSIGNED AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(80) NOT NULL, city VARCHAR(100)) ENGINE=InnoDB;
CREATE TABLE inventory (product_id INT UNSIGNED NOT NULL, warehouse_id SMALLINT UNSIGNED NOT NULL,
  quantity INT NOT NULL DEFAULT 0, PRIMARY KEY (product_id, warehouse_id),
  FOREIGN KEY (product_id) REFERENCES products (id),
  FOREIGN KEY (warehouse_id) REFERENCES warehouses (id)) ENGINE=InnoDB;
CREATE TABLE orders (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY,
  customer_id INT UNSIGNED NOT NULL, shipping_address_id INT UNSIGNED,
  status ENUM('new','paid','shipped','cancelled') NOT NULL, placed_at DATETIME NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers (id),
  FOREIGN KEY (shipping_address_id) REFERENCES addresses (id)) ENGINE=InnoDB;
CREATE TABLE order_items (order_id BIGINT UNSIGNED NOT NULL, product_id INT UNSIGNED NOT NULL,
  quantity INT NOT NULL, unit_price DECIMAL(10,2) NOT NULL, PRIMARY KEY (order_id, product_id),
  FOREIGN KEY (order_id) REFERENCES orders (id),
  FOREIGN KEY (product_id) REFERENCES products (id)) ENGINE=InnoDB;
CREATE TABLE payments (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY,
  order_id BIGINT UNSIGNED NOT NULL, amount DECIMAL(10,2) NOT NULL, method VARCHAR(20),
  paid_at DATETIME, FOREIGN KEY (order_id) REFERENCES orders (id)) ENGINE=InnoDB;
CREATE TABLE reviews (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,
  product_id INT UNSIGNED NOT NULL, customer_id INT UNSIGNED NOT NULL, rating TINYINT NOT NULL,
  body TEXT, FOREIGN KEY (product_id) REFERENCES products (id),
  FOREIGN KEY (customer_id) REFERENCES customers (id)) ENGINE=InnoDB;
CREATE TABLE settings (name VARCHAR(64) PRIMARY KEY, value TEXT) ENGINE=InnoDB;
)sql";

} // namespace

QList<QString> tableNames()
{
    // Sorted by name, unlike the creation order in kStatements.
    return {"addresses",   "categories", "countries", "customers", "inventory",
            "order_items", "orders",     "payments",  "products",  "reviews",
            "settings",    "suppliers",  "warehouses"};
}

int foreignKeyColumnPairs()
{
    // Every FOREIGN KEY here has one column, so pairs equal keys: addresses 2, categories 1,
    // suppliers 1, products 2, inventory 2, orders 2, order_items 2, payments 1, reviews 2, which
    // is 15.
    return 15;
}

bool create(const ScratchDatabase &database)
{
    // All thirteen statements go to the server in a single exec, and its result is returned as is.
    return database.exec(QString::fromUtf8(kStatements));
}

} // namespace ShopSchema
